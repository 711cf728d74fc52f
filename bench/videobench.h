#pragma once

// What the benchmarks that play video in real windows share: the figures they collect, and
// their main's set-up (an own Xvfb display unless one is set, the OpenGL scene graph, a silent
// engine with the extra options of KELM_BENCH_ENGINE_OPTIONS="name=value ...", then the Google
// Benchmark run).

#include "playback/engine/engineoptions.h"
#include "support/xvfbdisplay.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelm::bench {

// Figures by name, printed as RESULT lines once the run ends.
inline std::map<std::string, std::vector<double>> results;

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the registered benchmarks; returns the process's exit code.
inline int runVideoBenchmarks(int argc, char **argv)
{
    std::unique_ptr<test::XvfbDisplay> display;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        display = std::make_unique<test::XvfbDisplay>(QSize(1920, 1080));
        if (!display->isRunning()) {
            std::fprintf(stderr, "%s\n", qPrintable(display->error()));
            return 1;
        }
        qputenv("DISPLAY", display->name().toUtf8());
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    EngineSettings extra = {{QStringLiteral("ao"), QStringLiteral("null")}};
    // Engine options to try, e.g. KELM_BENCH_ENGINE_OPTIONS="demuxer-lavf-analyzeduration=0.2".
    for (const QString &pair : qEnvironmentVariable("KELM_BENCH_ENGINE_OPTIONS").split(u' ', Qt::SkipEmptyParts))
        extra.append({pair.section(u'=', 0, 0), pair.section(u'=', 1)});
    setExtraEngineOptions(extra);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace kelm::bench
