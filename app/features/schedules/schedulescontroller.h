#pragma once

#include "recording/schedules/schedulemodel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// The schedules screen's actions and their messages: a card's delete, the clean button with
// its confirmation, and closing. The records and their statuses are the recording domain's
// ScheduleModel.
class SchedulesController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelm::ScheduleModel *model READ model WRITE setModel NOTIFY modelChanged)
    // The clean dialog's question while it is asked; "" otherwise.
    Q_PROPERTY(QString cleanQuestion READ cleanQuestion NOTIFY cleanQuestionChanged)

public:
    using QObject::QObject;

    ScheduleModel *model() const { return m_model; }
    void setModel(ScheduleModel *model);
    QString cleanQuestion() const { return m_cleanQuestion; }

    // A card's delete button: the record goes (its recording stops first) and the message
    // bar says so.
    Q_INVOKABLE void deleteSchedule(const QString &id);
    // The clean button: asks about the completed records, or says there are none.
    Q_INVOKABLE void confirmCleanSchedules();
    // The dialog's answer: "Supprimer" purges and says how many went; "Annuler" only closes.
    Q_INVOKABLE void answerClean(bool purge);

    Q_INVOKABLE void close();
    // A remote action on the screen: back closes the dialog when it is open, else the screen.
    Q_INVOKABLE bool handleAction(int action);

Q_SIGNALS:
    void modelChanged();
    void cleanQuestionChanged();

private:
    void setCleanQuestion(const QString &question);

    QPointer<ScheduleModel> m_model;
    QString m_cleanQuestion;
};

} // namespace kelm
