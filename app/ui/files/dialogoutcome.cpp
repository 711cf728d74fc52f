/*
 * Settles its promise once: the first of acceptance, rejection or destruction decides, and
 * finish() ignores the rest.
 */
#include "ui/files/dialogoutcome.h"

namespace kelm {

DialogOutcome::DialogOutcome(QObject *dialog) : QObject(dialog)
{
    m_promise.start();
    // Connected by name, since the dialog is known here just as a QObject.
    connect(dialog, SIGNAL(accepted()), this, SLOT(onAccepted()));
    connect(dialog, SIGNAL(rejected()), this, SLOT(onRejected()));
}

DialogOutcome::~DialogOutcome()
{
    finish(false);
}

void DialogOutcome::finish(bool accepted)
{
    if (m_done)
        return;
    m_done = true;
    m_promise.addResult(accepted);
    m_promise.finish();
}

} // namespace kelm
