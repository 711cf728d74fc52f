#!/usr/bin/env python3
"""The layering of app/, checked on what the compiler and the QML engine are actually given;
`make test` runs this through CTest.

  scripts/check-layers.py [source root]
  scripts/check-layers.py --self-test

Layers, lowest first; each may use only the ones listed beside it:

  core         app/core              Kelm.Core       -
  ui           app/ui                Kelm.Ui         core
  catalogue    app/catalogue         Kelm.Catalogue  core
  playback     app/playback          Kelm.Playback   core, catalogue
  recording    app/recording         Kelm.Recording  core, catalogue, playback
  feature      app/features/<name>   Kelm.<Name>     core, ui, catalogue, playback, recording
  composition  app/composition       Kelm.App        everything

A feature never uses another feature: only the composition knows every feature. Four kinds of
use are read: C++ `#include "<folder>/..."` lines, the libraries an area's CMakeLists.txt links
(kelm_add_area / kelm_add_feature LIBS, target_link_libraries), QML `import Kelm.X` lines, and
the addresses of QML files ("qrc:/qt/qml/Kelm/X/...") or module names ("Kelm.X") written in C++
or QML: outside the composition a file names only its own module's files (screens open by
typed routes, never by a module and type name).

Prints one line per breach (file:line: what) and exits 1 when there is any.
"""
import pathlib
import re
import sys

ORDER = ("core", "ui", "catalogue", "playback", "recording", "feature", "composition")
MAY_USE = {
    "core": set(),
    "ui": {"core"},
    "catalogue": {"core"},
    "playback": {"core", "catalogue"},
    "recording": {"core", "catalogue", "playback"},
    "feature": {"core", "ui", "catalogue", "playback", "recording"},
    "composition": set(ORDER),
}
FIXED_MODULES = {
    "Kelm.Core": "core", "Kelm.Ui": "ui", "Kelm.Catalogue": "catalogue", "Kelm.Playback": "playback",
    "Kelm.Recording": "recording", "Kelm.App": "composition",
}
FIXED_TARGETS = {
    "kelm_core": "core", "kelm_ui": "ui", "kelm_catalogue": "catalogue", "kelm_playback": "playback",
    "kelm_recording": "recording", "kelm_app": "composition",
}

# Named allowances, each with its reason, as {"name", "files": regex of paths, "uses": {layers}};
# remove an entry once its reason is gone. None today.
ALLOWANCES = []


def unit_of(rel):
    """('feature', 'home') for app/features/home/..., ('core', None) for app/core/..., or None."""
    parts = rel.split("/")
    if len(parts) < 2 or parts[0] != "app":
        return None
    if parts[1] == "features":
        return ("feature", parts[2]) if len(parts) > 3 else None
    return (parts[1], None) if parts[1] in MAY_USE else None


def allowed(user, used, rel):
    """Whether `user` (a unit) may use `used` from the file `rel`."""
    if user == used:
        return True
    if user[0] == "feature" and used[0] == "feature":
        return False
    if used[0] in MAY_USE[user[0]]:
        return True
    return any(a["files"].match(rel) and used[0] in a["uses"] for a in ALLOWANCES)


def describe(unit):
    return f"feature {unit[1]}" if unit[0] == "feature" else unit[0]


def feature_declarations(root):
    """{uri: name} and {target: name} of the features' CMakeLists.txt."""
    modules, targets = {}, {}
    for cmake in sorted((root / "app" / "features").glob("*/CMakeLists.txt")):
        for m in re.finditer(r"kelm_add_feature\(\s*(\w+)\s+([\w.]+)", cmake.read_text(encoding="utf-8")):
            modules[m.group(2)] = m.group(1)
            targets["kelm_feature_" + m.group(1)] = m.group(1)
    return modules, targets


def check_cpp(path, rel, user, problems):
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        m = re.match(r'\s*#\s*include\s+"([a-z]+)/([^"/]+)?', line)
        if not m:
            continue
        folder = m.group(1)
        if folder == "features":
            used = ("feature", m.group(2))
        elif folder in MAY_USE:
            used = (folder, None)
        else:
            continue
        if not allowed(user, used, rel):
            problems.append(f"{rel}:{number}: {describe(user)} includes {describe(used)} ({line.strip()})")


def check_qml(path, rel, user, modules, problems):
    for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        m = re.match(r"\s*import\s+(Kelm\.[\w.]+)", line)
        if not m:
            continue
        uri = m.group(1)
        if uri in FIXED_MODULES:
            used = (FIXED_MODULES[uri], None)
        elif uri in modules:
            used = ("feature", modules[uri])
        else:
            problems.append(f"{rel}:{number}: {describe(user)} imports {uri}, which no area declares")
            continue
        if not allowed(user, used, rel):
            problems.append(f"{rel}:{number}: {describe(user)} imports {uri} ({describe(used)})")


def own_module(user, modules):
    if user[0] == "feature":
        return next((uri for uri, name in modules.items() if name == user[1]), None)
    return next((uri for uri, unit in FIXED_MODULES.items() if unit == user[0]), None)


def check_addresses(path, rel, user, modules, problems):
    """Module names and QML file addresses in text: only the file's own module's, outside the
    composition."""
    if user[0] == "composition":
        return
    own = own_module(user, modules)
    pattern = re.compile(r"qrc:/qt/qml/(Kelm(?:/\w+)+?)/\w+\.qml|[\"'](Kelm\.\w+)[\"']")
    for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        if re.match(r"\s*(//|import\s)", line):
            continue
        for m in pattern.finditer(line):
            uri = m.group(1).replace("/", ".") if m.group(1) else m.group(2)
            if uri != own:
                problems.append(f"{rel}:{number}: {describe(user)} names {uri}'s screens or files "
                                "(open a screen by its route)")


def check_cmake(path, rel, user, targets, problems):
    text = path.read_text(encoding="utf-8", errors="replace")
    calls = re.finditer(r"\b(kelm_add_area|kelm_add_feature|target_link_libraries)\s*\(([^)]*)\)", text)
    for call in calls:
        number = text.count("\n", 0, call.start()) + 1
        for token in call.group(2).split():
            if token == "${kelm_features}":
                used_units = [("feature", name) for name in sorted(set(targets.values()))]
                if user[0] != "composition":
                    problems.append(f"{rel}:{number}: {describe(user)} links every feature")
                continue
            if token in FIXED_TARGETS:
                used_units = [(FIXED_TARGETS[token], None)]
            elif token in targets:
                used_units = [("feature", targets[token])]
            else:
                continue
            for used in used_units:
                if not allowed(user, used, rel):
                    problems.append(f"{rel}:{number}: {describe(user)} links {token} ({describe(used)})")


def check(root):
    root = pathlib.Path(root)
    modules, targets = feature_declarations(root)
    problems = []
    for path in sorted((root / "app").rglob("*")):
        if not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        user = unit_of(rel)
        if user is None:
            continue
        if path.suffix in (".cpp", ".h"):
            check_cpp(path, rel, user, problems)
            check_addresses(path, rel, user, modules, problems)
        elif path.suffix == ".qml":
            check_qml(path, rel, user, modules, problems)
            check_addresses(path, rel, user, modules, problems)
        elif path.name == "CMakeLists.txt":
            check_cmake(path, rel, user, targets, problems)
    return problems


# A tiny tree: (file, text, breaches expected in that file).
SELF_TEST_TREE = [
    ("app/features/home/CMakeLists.txt", "kelm_add_feature(home Kelm.Home LIBS kelm_core kelm_ui kelm_catalogue)\n", 0),
    ("app/features/guide/CMakeLists.txt", "kelm_add_feature(guide Kelm.Guide LIBS kelm_core kelm_feature_home)\n", 1),
    ("app/features/home/homecontroller.cpp",
     '#include "features/home/homecontroller.h"\n#include "catalogue/views/favorites.h"\n'
     '#include "ui/images/imageloader.h"\n#include <QString>\n', 0),
    ("app/features/home/HomeScreen.qml", "import QtQuick\nimport Kelm.Core\nimport Kelm.Ui\nimport Kelm.Home\n", 0),
    ("app/features/guide/guidescreen.cpp", '#include "features/home/homecontroller.h"\n'
     'void f() { navigator().push(Route{QStringLiteral("Kelm.Home"), QStringLiteral("HomeScreen")}); }\n'
     'QUrl u("qrc:/qt/qml/Kelm/Guide/GuideRow.qml");\n', 2),
    ("app/features/guide/guidepicker.cpp", 'const QUrl url(QStringLiteral("qrc:/qt/qml/Kelm/Home/HomeScreen.qml"));\n', 1),
    ("app/features/guide/GuideScreen.qml", "import Kelm.Home\nimport Kelm.Shell\n", 2),
    ("app/core/startup/startup.cpp", '#include "core/box/box.h"\n#include "ui/images/imagecache.h"\n', 1),
    ("app/core/CMakeLists.txt", "kelm_add_area(core Kelm.Core LIBS nlohmann_json::nlohmann_json kelm_ui)\n", 1),
    ("app/ui/controls/PillButton.qml", "import Kelm.Core\nimport Kelm.Home\n", 1),
    ("app/ui/files/FilePickerDialog.qml", "import Kelm.Ui\nLoader { source: \"qrc:/qt/qml/Kelm/Ui/Row.qml\" }\n"
     "Loader { source: \"qrc:/qt/qml/Kelm/Settings/SettingsScreen.qml\" }\n", 1),
    ("app/catalogue/CMakeLists.txt", "kelm_add_area(catalogue Kelm.Catalogue LIBS kelm_core)\n"
     "target_link_libraries(kelm_catalogue PRIVATE kelm_playback)\n", 1),
    ("app/catalogue/views/favorites.h", '#include "playback/engine/mediaengine.h"\n', 1),
    ("app/features/player/CMakeLists.txt", "kelm_add_feature(player Kelm.Player LIBS kelm_core kelm_ui kelm_playback)\n", 0),
    ("app/features/player/PlayerScreen.qml", "import Kelm.Core\nimport Kelm.Ui\nimport Kelm.Playback\nimport Kelm.Player\n", 0),
    ("app/features/player/PlayerControls.qml", "import Kelm.Home\n", 1),
    ("app/playback/surface/StreamSubtitle.qml", "import Kelm.Core\nimport Kelm.Ui\nimport Kelm.Playback\n", 1),
    ("app/playback/session/playbacksession.cpp", '#include "ui/icons/icons.h"\n', 1),
    ("app/recording/recorder.cpp", '#include "playback/engine/engineplayer.h"\n#include "catalogue/m3u/m3uparser.h"\n', 0),
    ("app/recording/CMakeLists.txt", "kelm_add_area(recording Kelm.Recording LIBS kelm_core ${kelm_features})\n", 1),
    ("app/composition/CMakeLists.txt", "kelm_add_area(app Kelm.App LIBS kelm_core ${kelm_features})\n", 0),
    ("app/composition/navigation/routetable.cpp",
     '#include "features/home/homestartup.h"\n#include "features/guide/guidescreen.h"\n'
     'RouteScreen{QStringLiteral("Kelm.Home"), QStringLiteral("HomeScreen"), {}};\n', 0),
    ("app/composition/root/AppRoot.qml", "import Kelm.Home\nimport Kelm.Guide\nimport Kelm.App\n", 0),
]


def self_test():
    import tempfile
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for rel, text, _ in SELF_TEST_TREE:
            (root / rel).parent.mkdir(parents=True, exist_ok=True)
            (root / rel).write_text(text, encoding="utf-8")
        problems = check(root)
        for rel, _, expected in SELF_TEST_TREE:
            found = [p for p in problems if p.startswith(rel + ":")]
            if len(found) != expected:
                failures += 1
                print(f"{rel}: expected {expected} breach(es), got {len(found)}: {found}")
    print("self-test:", "failed" if failures else "passed")
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} breach(es) of the layering (see scripts/check-layers.py)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
