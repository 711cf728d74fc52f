/*
 * Checks that QML texts bound to the Texts singleton follow the language held by languageProvider.
 * The fixture builds a StateContainer, a QQmlEngine and then a screen from the source in kScreen.
 * Tests change the language from C++ or by assigning Texts.language, and read the texts back from
 * the item tree. Engine and container depend on each other's lifetime: the container is made first
 * and destroyed last.
 */
#include "core/state/statecontainer.h"
#include "core/text/languagenotifier.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include "support/qtprinters.h"

#include <gtest/gtest.h>

#include <memory>

// The QML module is linked in statically, so its plugin has to be imported by name for import
// Kelm.Core to resolve.
Q_IMPORT_QML_PLUGIN(Kelm_CorePlugin)

using namespace kelm;

namespace {

// Texts bound the ways screens bind them: directly, inside a longer expression, through a
// JS helper, in repeated delegates, with arguments, and in a row whose order must not flip.
const char *kScreen = R"qml(
import QtQuick
import Kelm.Core

Item {
    property string language: Texts.language
    function label(key) { return Texts.tr(key) }
    property string viaHelper: label("cancel")
    property string withArguments: Texts.tr("%s (%s)", [Texts.tr("season"), 2])

    Text { objectName: "plain"; text: Texts.tr("tv_channels") }
    Text { objectName: "composed"; text: Texts.tr("backup_found") + " : TF1" }
    Column {
        objectName: "list"
        Repeater {
            model: ["settings", "update_available"]
            Text { text: Texts.tr(modelData) }
        }
    }
    Row {
        objectName: "row"
        Text { text: Texts.tr("cancel") }
        Text { text: Texts.tr("save") }
    }
    function chooseLanguage(code) { Texts.language = code }
}
)qml";

struct TextsQml : ::testing::Test {
    void SetUp() override
    {
        container = std::make_unique<StateContainer>();
        engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(engine.get());
        // The source comes from memory; the URL only serves as its base address and in error
        // messages. Nothing is fetched, so the component can be expected to be ready on the next
        // line.
        component.setData(kScreen, QUrl(QStringLiteral("qrc:/texts_test_screen.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // create hands ownership to the caller. If the root were not a QQuickItem, the cast would
        // give null and the assertion after it would stop the test.
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(root);
    }
    void TearDown() override
    {
        // Items go before the engine that runs their bindings.
        root.reset();
        engine.reset(); // before the container the singleton watches
        container.reset();
    }

    QString text(const char *objectName) const
    {
        auto *item = root->findChild<QQuickItem *>(QString::fromLatin1(objectName));
        // A missing object gives a readable marker, so the comparison fails with a clear text
        // instead of a crash.
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    QStringList childTexts(const char *objectName) const
    {
        QStringList out;
        auto *parent = root->findChild<QQuickItem *>(QString::fromLatin1(objectName));
        // A Repeater is itself a child item of the Column but has no text property; the validity
        // check leaves it out.
        for (QQuickItem *child : parent->childItems())
            if (child->property("text").isValid())
                out << child->property("text").toString();
        return out;
    }
    // Gathers the texts in a fixed order: four single ones, then two from the list and two from
    // the row.
    QStringList shown() const
    {
        return QStringList{text("plain"), text("composed"), root->property("viaHelper").toString(),
                           root->property("withArguments").toString()}
               + childTexts("list") + childTexts("row");
    }

    // Declared in order of creation, so that without TearDown they would still be destroyed in
    // reverse, the container last.
    std::unique_ptr<StateContainer> container;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickItem> root;
};

} // namespace

TEST_F(TextsQml, EveryBindingFollowsTheLanguageAtOnce)
{
    // The list is compared with no event loop in between. Saison (2) comes from the pattern %s
    // (%s), whose first argument is itself a translation, so the nested call must follow the
    // language as well.
    EXPECT_EQ(shown(), (QStringList{"CHAÎNES TV", "Backup trouvé : TF1", "Annuler", "Saison (2)", "Paramètres",
                                    "Mise à jour disponible", "Annuler", "SAUVEGARDER"}));

    // What the settings chooser does: setLanguage on the holder of languageProvider.
    container->get(languageProvider).setLanguage("ar");
    EXPECT_EQ(root->property("language").toString(), "ar");
    EXPECT_EQ(shown(), (QStringList{"قنوات التلفاز", "تم العثور على مصدر احتياطي : TF1", "إلغاء", "الموسم (2)",
                                    "الإعدادات", "تحديث متاح", "إلغاء", "حفظ"}));

    // The other direction: QML assigns Texts.language and the holder must take it over. An untyped
    // QML function parameter is passed as a QVariant.
    QMetaObject::invokeMethod(root.get(), "chooseLanguage", Q_ARG(QVariant, QStringLiteral("zh")));
    EXPECT_EQ(container->get(languageProvider).value(), "zh");
    EXPECT_EQ(shown(), (QStringList{"电视频道", "已找到备用源 : TF1", "取消", "季 (2)", "设置", "有可用更新", "取消",
                                    "保存"}));

    // A code the table does not know shows French, and switching back still works.
    container->get(languageProvider).setLanguage("de");
    EXPECT_EQ(text("plain"), "CHAÎNES TV");
    container->get(languageProvider).setLanguage("en");
    EXPECT_EQ(text("plain"), "TV CHANNELS");
    EXPECT_EQ(root->property("viaHelper").toString(), "Cancel");
}

// Arabic keeps the left-to-right layout of the other languages.
TEST_F(TextsQml, ArabicKeepsTheLeftToRightLayout)
{
    container->get(languageProvider).setLanguage("ar");
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    auto *row = root->findChild<QQuickItem *>("row");
    ASSERT_EQ(row->childItems().size(), 2);
    // Positions are compared only after a polish request and a round of events, since items may
    // put off their layout until then.
    row->polish();
    QCoreApplication::processEvents();
    EXPECT_LT(row->childItems()[0]->x(), row->childItems()[1]->x()) << "first entry stays on the left";
}

TEST_F(TextsQml, SingletonStartsFromTheStoredLanguageAndListsTheChoices)
{
    // The screen belongs to the old engine and must go before it is replaced. A QML singleton
    // exists once per engine, so the new engine creates its own.
    root.reset();
    engine = std::make_unique<QQmlEngine>();
    // Set before the new singleton is created, so no change signal can help: the Spanish title has
    // to come from its first read.
    container->get(languageProvider).setLanguage("es");

    QQmlComponent component(engine.get());
    component.setData(R"qml(
        import QtQml
        import Kelm.Core
        QtObject {
            property string title: Texts.tr("settings")
            property var codes: Texts.languages
            property string label: Texts.languageLabel("ar")
        })qml",
                      QUrl(QStringLiteral("qrc:/texts_test_choices.qml")));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("title").toString(), "Configuración");
    // The order of the codes is part of the check, not just which ones are there.
    EXPECT_EQ(object->property("codes").toStringList(), (QStringList{"fr", "en", "es", "ar", "zh"}));
    EXPECT_EQ(object->property("label").toString(), "العربية 🇸🇦");
}
