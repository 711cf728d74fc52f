// A stand-in for the application module in the engine tests: the same entry, no application.
//   KELM_TEST_MODULE_RECORD=<file>  the arguments, one line each, hex-encoded
//   KELM_TEST_MODULE_EXIT=<n>       the exit code to return (0 when unset)
//   KELM_TEST_MODULE_WINDOW=1       shows a Qt Quick window and returns once the application
//                                   property "testModuleDone" is true (or after 20 s)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QQuickWindow>
#include <QTimer>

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
