#include "features/schedules/schedulescontroller.h"

#include "core/input/appaction.h"
#include "core/navigation/navigator.h"
#include "recording/schedules/schedulemodel.h"

namespace kelm {

void SchedulesController::setModel(ScheduleModel *model)
{
    if (m_model == model)
        return;
    m_model = model;
    Q_EMIT modelChanged();
}

void SchedulesController::deleteSchedule(const QString &id)
{
    if (!m_model)
        return;
    navigator().showMessage(m_model->deleteSchedule(id), MessageKind::Info);
}

void SchedulesController::confirmCleanSchedules()
{
    if (!m_model)
        return;
    const QString question = m_model->purgeQuestion();
    if (question.isEmpty()) {
        navigator().showMessage(ScheduleModel::noFinishedMessage(), MessageKind::Info);
        return;
    }
    setCleanQuestion(question);
}

void SchedulesController::answerClean(bool purge)
{
    if (m_cleanQuestion.isEmpty())
        return;
    setCleanQuestion(QString());
    if (purge && m_model)
        navigator().showMessage(m_model->purgeFinished(), MessageKind::Info);
}

void SchedulesController::close()
{
    navigator().pop();
}

bool SchedulesController::handleAction(int action)
{
    if (action != int(AppAction::back))
        return false;
    if (!m_cleanQuestion.isEmpty())
        answerClean(false);
    else
        close();
    return true;
}

void SchedulesController::setCleanQuestion(const QString &question)
{
    if (m_cleanQuestion == question)
        return;
    m_cleanQuestion = question;
    Q_EMIT cleanQuestionChanged();
}

} // namespace kelm
