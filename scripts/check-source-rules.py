#!/usr/bin/env python3
"""Source rules that the compiler cannot enforce; `make test` runs this through CTest.

  scripts/check-source-rules.py [source root]
  scripts/check-source-rules.py --self-test

1. co_await awaits a name: `co_await task` or `co_await std::move(task)`, never a call,
   a temporary, a lambda or a braced value, and never inside a conditional (?:)
   expression. g++ 12 destroys some temporaries of a co_await expression twice and frees
   the result of a co_await in a ?: branch too early; tests/toolchain/coawait_temporaries.cpp
   shows which forms fail under AddressSanitizer. Make the task or future a local in its
   own statement, then await the local.
2. QML colours come from the Theme, by role: no "#rrggbb" literal, no colour word ("white",
   "transparent" ...), no hexadecimal channel inside Qt.rgba and no Theme colour named by its
   hue (Theme.red, Theme.blueAccent ...) in the app's QML files.
3. The text font is the application's default (set once at start-up): QML never names it.

Prints one line per breach (file:line: rule) and exits 1 when there is any.
"""
import pathlib
import re
import sys

CPP_DIRS = ("app", "host", "tests", "bench")
CPP_SUFFIXES = (".cpp", ".h")
# The reproducer holds the forbidden forms on purpose.
CPP_EXEMPT = ("tests/toolchain/coawait_temporaries.cpp",)

IDENT = r"[A-Za-z_]\w*"
ALLOWED_OPERAND = re.compile(
    r"\s*(?:std::move\(\s*" + IDENT + r"\s*\)|" + IDENT + r")(?P<after>\s*(?:->|::|[.(\[{<])?)")
QML_HEX = re.compile(r"""["']#[0-9A-Fa-f]{3,8}["']""")
QML_COLOUR_WORD = re.compile(
    r"""["'](?:white|black|transparent|red|green|blue|yellow|orange|purple|gr[ae]y|cyan|magenta)["']""", re.I)
QML_RGBA_HEX = re.compile(r"Qt\.rgba\([^)]*0x[0-9A-Fa-f]")
QML_THEME_HUE = re.compile(r"\bTheme\.(?:red|green|blue|yellow|orange|purple|amber|gr[ae]y|navy|gold|silver)", re.I)
QML_TEXT_FONT = re.compile(r"\bTheme\.fontFamily\b")


def strip_cpp(text):
    """The text with comments, string and character literals blanked out (lines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delim = text[i + 2:open_paren]
            j = text.find(")" + delim + '"', open_paren)
            j = n if j < 0 else j + len(delim) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            # A digit separator (1'000) is no character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else " " * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def line_of(text, pos):
    return text.count("\n", 0, pos) + 1


def statement_bounds(code, pos):
    start = max(code.rfind(ch, 0, pos) for ch in ";{}") + 1
    ends = [e for e in (code.find(ch, pos) for ch in ";{}") if e >= 0]
    return start, (min(ends) if ends else len(code))


def check_cpp(path, rel, problems):
    code = strip_cpp(path.read_text(encoding="utf-8", errors="replace"))
    for m in re.finditer(r"\bco_await\b", code):
        operand = ALLOWED_OPERAND.match(code, m.end())
        if not operand or operand.group("after").strip():
            problems.append(f"{rel}:{line_of(code, m.start())}: co_await of something other than a "
                            "local (make it a local, then co_await std::move(local))")
            continue
        start, end = statement_bounds(code, m.start())
        if "?" in code[start:end]:
            problems.append(f"{rel}:{line_of(code, m.start())}: co_await inside a conditional "
                            "expression (await in its own statement)")


def check_qml(path, rel, problems):
    for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        code = line.split("//", 1)[0]
        if QML_HEX.search(code):
            problems.append(f"{rel}:{number}: colour literal in QML (name it in the Theme)")
        if QML_COLOUR_WORD.search(code):
            problems.append(f"{rel}:{number}: colour word in QML (use the Theme's role)")
        if QML_RGBA_HEX.search(code):
            problems.append(f"{rel}:{number}: hexadecimal colour inside Qt.rgba (name it in the Theme)")
        if QML_THEME_HUE.search(code):
            problems.append(f"{rel}:{number}: Theme colour named by its hue (name the role it plays)")
        if QML_TEXT_FONT.search(code):
            problems.append(f"{rel}:{number}: the text font is the application's default; do not name it")


SELF_TEST_CPP = [
    # (code, breaches expected)
    ("x = co_await std::move(task);", 0),
    ("x = co_await\n    std::move( task );", 0),
    ("co_await timer;", 0),
    ("co_return co_await std::move(t);", 0),
    ("f(co_await live, 1);", 0),
    ("QCoro::Task<void> w = c ? a(p) : b(p);\nco_await std::move(w);", 0),
    ("// co_await httpGet(client, url);\n/* co_await f() */", 0),
    ('auto s = "co_await f()"; auto r = R"x(co_await g())x";', 0),
    ("int n = 1'000; co_await t;", 0),
    ("x = co_await httpGet(client, QUrl(url), options);", 1),
    ("x = co_await QtConcurrent::run(&f, a);", 1),
    ("co_await options.wait(pause);", 1),
    ("co_await (c ? a() : b());", 1),
    ("co_await std::move(t).then();", 1),
    ("co_await Options{1, 2};", 1),
    ("co_await [] { return 1; }();", 1),
    ("T r = c ? co_await std::move(a) : co_await std::move(b);", 2),
]
SELF_TEST_QML = [
    ('color: "#1E1E1E"', 1),
    ("color: '#fff'", 1),
    ('color: Theme.surface // was "#1E1E1E"', 0),
    ('color: Qt.rgba(1, 1, 1, 0.5)', 0),
    ("font.family: Theme.fontFamily", 1),
    ('color: "white"', 1),
    ("color: active ? 'transparent' : Theme.card", 1),
    ("color: Qt.rgba(0x44 / 255, 0x8A / 255, 1, 0.12)", 1),
    ('text: "Noir et blanc"', 0),
    ("color: Theme.redDark", 1),
    ("tint: selected ? Theme.blueAccent : Theme.textMuted", 1),
    ("color: Theme.negativeStrong", 0),
    ("font.family: Icons.family", 0),
]


def self_test():
    import tempfile
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for checker, suffix, cases in ((check_cpp, ".cpp", SELF_TEST_CPP), (check_qml, ".qml", SELF_TEST_QML)):
            for code, expected in cases:
                path = pathlib.Path(tmp) / ("case" + suffix)
                path.write_text(code + "\n", encoding="utf-8")
                problems = []
                checker(path, path.name, problems)
                if len(problems) != expected:
                    failures += 1
                    print(f"expected {expected} breach(es), got {len(problems)}: {code!r} {problems}")
    print("self-test:", "failed" if failures else "passed")
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    problems = []
    for top in CPP_DIRS:
        for path in sorted((root / top).rglob("*")):
            rel = path.relative_to(root).as_posix()
            if path.suffix in CPP_SUFFIXES and path.is_file() and rel not in CPP_EXEMPT:
                check_cpp(path, rel, problems)
    for path in sorted((root / "app").rglob("*.qml")):
        check_qml(path, path.relative_to(root).as_posix(), problems)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} breach(es) of the source rules (see scripts/check-source-rules.py)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
