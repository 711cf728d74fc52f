// A stand-in for the application module in the engine tests: the same entry, no application.
//   KELM_TEST_MODULE_RECORD=<file>  the arguments, one line each, hex-encoded
//   KELM_TEST_MODULE_EXIT=<n>       the exit code to return (0 when unset)
//   KELM_TEST_MODULE_WINDOW=1       shows a Qt Quick window and returns once the application
//                                   property "testModuleDone" is true (or after 20 s)
// Its split entry, for hosts that pump the messages themselves, shows the window and returns;
// the run ends when the application property "testModuleQuit" holds an exit code (as the app's
// own quit does), and finishing records "finish <code>" into the record file.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

extern "C" Q_DECL_EXPORT int kelm_app_main(int argc, const char *const *argv)
{
    if (const QString record = qEnvironmentVariable("KELM_TEST_MODULE_RECORD"); !record.isEmpty()) {
        QFile file(record);
        if (file.open(QIODevice::WriteOnly)) {
            for (int i = 0; i < argc; ++i)
                file.write(QByteArray(argv[i]).toHex() + '\n');
        }
    }
    if (qEnvironmentVariableIntValue("KELM_TEST_MODULE_WINDOW") == 1) {
        QQuickWindow window;
        window.setColor(Qt::darkBlue);
        window.resize(320, 200);
        window.show();
        QEventLoop loop;
        QTimer poll;
        QElapsedTimer elapsed;
        elapsed.start();
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (qApp->property("testModuleDone").toBool() || elapsed.elapsed() > 20000)
                loop.quit();
        });
        poll.start(10);
        loop.exec();
    }
    return qEnvironmentVariableIntValue("KELM_TEST_MODULE_EXIT");
}

namespace {

struct HostedRun {
    QQuickWindow window;
    QTimer poll;
};
std::unique_ptr<HostedRun> g_run;

void record(const QByteArray &line)
{
    if (const QString path = qEnvironmentVariable("KELM_TEST_MODULE_RECORD"); !path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::Append))
            file.write(line.toHex() + '\n');
    }
}

} // namespace

extern "C" Q_DECL_EXPORT int kelm_app_start(int argc, const char *const *argv, void (*ended)(int, void *),
                                            void *userData, int *exitCode)
{
    for (int i = 0; i < argc; ++i)
        record(argv[i]);
    if (qEnvironmentVariableIntValue("KELM_TEST_MODULE_WINDOW") != 1) {
        *exitCode = qEnvironmentVariableIntValue("KELM_TEST_MODULE_EXIT");
        return 0;
    }
    g_run = std::make_unique<HostedRun>();
    g_run->window.setColor(Qt::darkBlue);
    g_run->window.resize(320, 200);
    g_run->window.show();
    QObject::connect(&g_run->poll, &QTimer::timeout, [ended, userData] {
        const QVariant code = qApp->property("testModuleQuit");
        if (code.isValid()) {
            g_run->poll.stop();
            ended(code.toInt(), userData);
        }
    });
    g_run->poll.start(10);
    return 1;
}

extern "C" Q_DECL_EXPORT int kelm_app_finish(int exitCode)
{
    g_run.reset();
    record("finish " + QByteArray::number(exitCode));
    return exitCode;
}
