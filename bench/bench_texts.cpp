// UI text lookups: the plain lookup every screen makes, the QML call with its language
// dependency, and a language switch that re-evaluates a screenful of bindings.
#include "core/state/statecontainer.h"
#include "core/text/languagenotifier.h"
#include "core/text/texts.h"
#include "core/text/translate.h"
#include "core/text/uitexts.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>

#include <benchmark/benchmark.h>

#include <memory>

// Generated with the Kelm.Core module; the benchmarks link the library without its plugin.
void qml_register_types_Kelm_Core();

using namespace kelm;

namespace {

const QString kArabic = QStringLiteral("ar");
const QString kUnknownLanguage = QStringLiteral("de");

void BM_TranslateEveryKey(benchmark::State &state)
{
    const QStringList &keys = uiTextKeys();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(translate(kArabic, keys[i]));
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_TranslateEveryKey);

void BM_TranslateFallbackLanguage(benchmark::State &state)
{
    const QString key = QStringLiteral("clear_cache_confirm_body");
    for (auto _ : state)
        benchmark::DoNotOptimize(translate(kUnknownLanguage, key));
}
BENCHMARK(BM_TranslateFallbackLanguage);

void BM_TranslateWithArguments(benchmark::State &state)
{
    const QString key = QStringLiteral("%s · %s (%s)");
    const QStringList args{QStringLiteral("TF1 HD"), QStringLiteral("20:45"), QStringLiteral("3")};
    for (auto _ : state)
        benchmark::DoNotOptimize(translate(kArabic, key, args));
}
BENCHMARK(BM_TranslateWithArguments);

// Texts.tr as QML calls it, including the read that ties a binding to the language.
void BM_TextsTrWithEngine(benchmark::State &state)
{
    StateContainer container;
    QQmlEngine engine;
    auto *texts = new Texts(&container);
    engine.setObjectOwnership(texts, QQmlEngine::JavaScriptOwnership);
    engine.toScriptValue(texts); // associates the object with the engine
    const QString key = QStringLiteral("tv_channels");
    for (auto _ : state)
        benchmark::DoNotOptimize(texts->tr(key));
}
BENCHMARK(BM_TextsTrWithEngine);

// One language switch with `range` Text items bound to Texts.tr: the time until every
// binding shows the new language.
void BM_SwitchLanguageWithBindings(benchmark::State &state)
{
    StateContainer container;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral(R"qml(
        import QtQuick
        import Kelm.Core
        Column {
            property int count: 0
            Repeater {
                model: parent.count
                Text { text: Texts.tr("tv_channels") }
            }
        })qml"),
                      QUrl(QStringLiteral("qrc:/bench_texts.qml")));
    std::unique_ptr<QObject> root(component.create());
    if (!root) {
        state.SkipWithError(component.errorString().toStdString().c_str());
        return;
    }
    root->setProperty("count", int(state.range(0)));
    LanguageNotifier &language = container.get(languageProvider);
    bool arabic = false;
    for (auto _ : state) {
        arabic = !arabic;
        language.setLanguage(arabic ? QStringLiteral("ar") : QStringLiteral("fr"));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SwitchLanguageWithBindings)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules(QStringLiteral("kelm.core.warning=false\nkelm.core.debug=false"));
    QGuiApplication app(argc, argv);
    qml_register_types_Kelm_Core();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
