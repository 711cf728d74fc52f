// What g++ 12 does with temporaries inside a co_await expression, under AddressSanitizer,
// with QCoro's Task and QFuture awaiters as the app uses them.
//
// Each case awaits a coroutine that really suspends (a timer) and counts the objects of a
// type whose destructor frees heap memory and notices a second destruction. A case is
// clean when every object made was destroyed exactly once and the sanitizers stayed quiet.
// Each case runs in a child process, since AddressSanitizer ends the process at the first
// fault.
//
//   coawait_temporaries            runs every case, each in a child process, and prints the
//                                  table; fails when a form that scripts/check-source-rules.py
//                                  allows is unsafe
//   coawait_temporaries --allowed  runs the allowed forms one after the other in this process
//                                  (what the test run does: one process, cheap)
//   coawait_temporaries <case>     runs one case
//
// The forms marked "banned" are what the source rule forbids; their results are printed so
// that a newer compiler that handles them shows up here.
#include <QCoreApplication>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent>

#include <QCoroFuture>
#include <QCoroTask>
#include <QCoroTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Atomic because the pool threads of QtConcurrent copy and destroy Tracked objects too. Live is
// constructions minus destructions: above 0 at the end means a leak, below 0 means too many
// destructions.
std::atomic<int> g_live{0};
std::atomic<int> g_made{0};
std::atomic<int> g_destroyedTwice{0};

// Owns heap memory, so that a second destruction is a double free for AddressSanitizer,
// and counts itself.
struct Tracked {
    // Written over the tag on destruction. The cases use values from 0 to 9, so no living object
    // carries it.
    static constexpr int dead = -0x5EAD;
    int *value;
    int tag;
    explicit Tracked(int v = 0) : value(new int(v)), tag(v) { ++g_live, ++g_made; }
    Tracked(const Tracked &o) : value(new int(*o.value)), tag(o.tag) { ++g_live, ++g_made; }
    Tracked(Tracked &&o) noexcept : value(o.value), tag(o.tag)
    {
        // Only the new object frees the memory now. The emptied one still has to be destroyed, so
        // a move adds to both counters like a copy does.
        o.value = nullptr;
        ++g_live, ++g_made;
    }
    Tracked &operator=(const Tracked &) = delete;
    ~Tracked()
    {
        // Destroying the same object again finds the dead tag and is counted. An object duplicated
        // bit by bit, with no constructor run, has a live tag but the same pointer: it shows up as
        // a double free instead, and g_live ends below zero.
        if (tag == dead)
            ++g_destroyedTwice;
        delete value;
        value = nullptr;
        tag = dead;
        --g_live;
    }
    int get() const { return value ? *value : -1; }
};

struct Functor {
    Tracked t;
    int operator()() const { return t.get(); }
};

struct Options {
    Tracked t;
    QString text;
};

// Gives the cases a real suspension: the timer fires only once control is back in the event loop,
// so whatever the awaiting expression holds has to survive in the coroutine frame until then.
QCoro::Task<> pauseBriefly()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(2);
    co_await timer;
}

// The parameter is moved or copied into the coroutine's own frame and read only after the pause.
// This helper and those below await their pause in the allowed form, so that a fault points to the
// expression under test and not to the helper.
QCoro::Task<int> byValue(Tracked t)
{
    QCoro::Task<> pause = pauseBriefly();
    co_await std::move(pause);
    co_return t.get();
}

// The result has a destructor, so it is handed through the promise to the awaiting coroutine and
// each object made on the way must be destroyed once.
QCoro::Task<Tracked> makeTracked(int v)
{
    QCoro::Task<> pause = pauseBriefly();
    co_await std::move(pause);
    co_return Tracked(v);
}

// Calls the functor after the pause, so its captures are read from the copy in this frame when the
// caller's temporary may already have been destroyed.
template <typename F>
QCoro::Task<int> callLater(F f)
{
    QCoro::Task<> pause = pauseBriefly();
    co_await std::move(pause);
    co_return f();
}

QCoro::Task<int> withOptions(Options o)
{
    QCoro::Task<> pause = pauseBriefly();
    co_await std::move(pause);
    // Reads both members after the pause: 8 with a non-empty text gives 9.
    co_return o.t.get() + int(o.text.size() > 0);
}

QCoro::Task<int> withStdFunction(std::function<int()> f)
{
    QCoro::Task<> pause = pauseBriefly();
    co_await std::move(pause);
    co_return f();
}

QCoro::Task<int> withQtValues(QString text, QUrl url)
{
    QCoro::Task<> pause = pauseBriefly();
    co_await std::move(pause);
    co_return int(text.size() + url.toString().size());
}

int work(Tracked t)
{
    return t.get();
}

// The answer comes from an atomic, so the compiler cannot settle a ?: in advance and has to keep
// both branches with their clean-up.
bool yes()
{
    return g_live >= 0;
}

QString heapText()
{
    // Forty characters built at run time. A QStringLiteral would refer to static data, and
    // destroying it twice would free nothing and go unnoticed.
    return QString::number(1234567890).repeated(4);
}

// ---- forms the source rule allows: the awaited operand is a local ----

QCoro::Task<int> localTask()
{
    // The Tracked temporary dies at the end of this statement, before anything suspends. Only the
    // named task crosses the co_await, and that is what the allowed forms have in common.
    QCoro::Task<int> t = byValue(Tracked(7));
    co_return co_await std::move(t);
}

QCoro::Task<int> localFuture()
{
    QFuture<int> f = QtConcurrent::run(&work, Tracked(5));
    co_return co_await f;
}

QCoro::Task<int> localFutureOfCapturingLambda(Tracked param)
{
    // The closure is copied or moved into the pool's task, and the temporary here is gone before
    // the await.
    QFuture<int> f = QtConcurrent::run([param] { return param.get(); });
    co_return co_await f;
}

QCoro::Task<int> localFutureOfCapturingLambdaQString(QString text)
{
    QFuture<int> f = QtConcurrent::run([text] { return int(text.size()); });
    co_return co_await f;
}

QCoro::Task<int> localTaskOfLambdaArgument()
{
    Tracked kept(9);
    // Three owners are in play: `kept` in this frame, the temporary closure that ends with this
    // statement, and the copy in callLater's frame.
    QCoro::Task<int> t = callLater([kept] { return kept.get(); });
    co_return co_await std::move(t);
}

QCoro::Task<int> localTaskOfAggregateArgument()
{
    QCoro::Task<int> t = withOptions(Options{Tracked(8), heapText()});
    co_return co_await std::move(t);
}

QCoro::Task<int> localTaskOfStdFunctionArgument()
{
    Tracked kept(5);
    QCoro::Task<int> t = withStdFunction([kept] { return kept.get(); });
    co_return co_await std::move(t);
}

QCoro::Task<int> localTaskChosenByConditional()
{
    // Only the chosen call is made, and its task is settled in `t` before the co_await, so no
    // conditional temporary is alive across the suspension.
    QCoro::Task<int> t = yes() ? byValue(Tracked(1)) : byValue(Tracked(2));
    co_return co_await std::move(t);
}

QCoro::Task<int> localResultOfNonTrivialType()
{
    QCoro::Task<Tracked> t = makeTracked(3);
    // The awaited value initialises a named local, so its destruction follows normal scope rules.
    Tracked result = co_await std::move(t);
    co_return result.get();
}

QCoro::Task<int> localsAwaitedInLoopBodies()
{
    int sum = 0;
    for (int i = 0; i < 3; ++i) {
        Tracked kept(i);
        QCoro::Task<int> t = byValue(Tracked(i));
        // Both locals are made and destroyed once per round, so the same places in the frame are
        // used three times. The sum is 0 + 2 + 4 = 6.
        sum += co_await std::move(t) + kept.get();
    }
    co_return sum;
}

QCoro::Task<int> localAwaitedAsCallArgument()
{
    QCoro::Task<int> t = byValue(Tracked(1));
    // The await yields a plain int first; the Tracked argument is built only after the coroutine
    // has resumed, so it never lives across the suspension.
    co_return work(Tracked(co_await std::move(t)));
}

// ---- forms the source rule bans ----

QCoro::Task<int> capturingLambdaInRun(Tracked param)
{
    // The closure is a temporary of the full expression that contains the co_await, so it has to
    // be kept in the frame over the suspension and destroyed once after it. The banned forms below
    // vary which temporary is held that way.
    co_return co_await QtConcurrent::run([param] { return param.get(); });
}

QCoro::Task<int> capturingLambdaInRunQString(QString text)
{
    co_return co_await QtConcurrent::run([text] { return int(text.size()); });
}

QCoro::Task<int> capturingLambdaArgument()
{
    Tracked kept(9);
    co_return co_await callLater([kept] { return kept.get(); });
}

QCoro::Task<int> functorArgument()
{
    // The same shape as the lambda case with a named type, which shows whether closures are
    // special.
    co_return co_await callLater(Functor{Tracked(6)});
}

QCoro::Task<int> aggregateArgument()
{
    co_return co_await withOptions(Options{Tracked(8), heapText()});
}

QCoro::Task<int> stdFunctionArgument()
{
    Tracked kept(5);
    // The std::function is spelled out as a temporary here; in the allowed counterpart the
    // conversion happens in a statement of its own.
    co_return co_await withStdFunction(std::function<int()>([kept] { return kept.get(); }));
}

QCoro::Task<int> conditionalBetweenTasks()
{
    // Only one of the two temporary tasks is ever made, so the frame must remember across the
    // suspension which one to destroy.
    co_return co_await (yes() ? byValue(Tracked(1)) : byValue(Tracked(2)));
}

QCoro::Task<int> conditionalBetweenArguments()
{
    co_return co_await byValue(yes() ? Tracked(1) : Tracked(2));
}

QCoro::Task<int> awaitsInConditionalBranches()
{
    QCoro::Task<Tracked> a = makeTracked(1);
    QCoro::Task<Tracked> b = makeTracked(2);
    // The suspension is inside the branch, and the result of the chosen await has a destructor.
    // The task that is not chosen has still started and is destroyed with the frame.
    Tracked r = yes() ? co_await std::move(a) : co_await std::move(b);
    co_return r.get();
}

QCoro::Task<int> constructedArgument()
{
    co_return co_await byValue(Tracked(7));
}

QCoro::Task<int> constructedQtArguments()
{
    const QString text = heapText();
    // Temporaries of real Qt types instead of Tracked: a wrong destruction here can be seen only
    // by the sanitizers, as the counters know nothing of it.
    co_return co_await withQtValues(text + QStringLiteral("/x"), QUrl(text));
}

QCoro::Task<int> runWithFunctionPointer()
{
    co_return co_await QtConcurrent::run(&work, Tracked(5));
}

enum class Form { Allowed, Banned };

struct Case {
    const char *name;
    Form form;
    // A plain function pointer: cases that need an argument are wrapped in a lambda without
    // captures, which converts to one.
    QCoro::Task<int> (*run)();
};

// The position in this table is the number a case has on the command line, from 0. runAll passes
// that number to its children, so both sides must read the same table.
const Case kCases[] = {
    {"local task, co_await std::move(local)", Form::Allowed, &localTask},
    {"local future of run(function, temporary)", Form::Allowed, &localFuture},
    {"local future of run(lambda capturing a parameter)", Form::Allowed,
     [] { return localFutureOfCapturingLambda(Tracked(4)); }},
    {"local future of run(lambda capturing a QString)", Form::Allowed,
     [] { return localFutureOfCapturingLambdaQString(heapText()); }},
    {"local task of f(capturing lambda)", Form::Allowed, &localTaskOfLambdaArgument},
    {"local task of f(Aggregate{...})", Form::Allowed, &localTaskOfAggregateArgument},
    {"local task of f(std::function from a lambda)", Form::Allowed, &localTaskOfStdFunctionArgument},
    {"local task chosen by ?: in its own statement", Form::Allowed, &localTaskChosenByConditional},
    {"local task with a non-trivial result", Form::Allowed, &localResultOfNonTrivialType},
    {"locals awaited in a loop body", Form::Allowed, &localsAwaitedInLoopBodies},
    {"awaited local as a call argument", Form::Allowed, &localAwaitedAsCallArgument},
    {"co_await run(lambda capturing a parameter)", Form::Banned,
     [] { return capturingLambdaInRun(Tracked(4)); }},
    {"co_await run(lambda capturing a QString)", Form::Banned,
     [] { return capturingLambdaInRunQString(heapText()); }},
    {"co_await f(capturing lambda)", Form::Banned, &capturingLambdaArgument},
    {"co_await f(Functor{...})", Form::Banned, &functorArgument},
    {"co_await f(Aggregate{...})", Form::Banned, &aggregateArgument},
    {"co_await f(std::function(lambda))", Form::Banned, &stdFunctionArgument},
    {"co_await (c ? f() : g())", Form::Banned, &conditionalBetweenTasks},
    {"co_await f(c ? T(1) : T(2))", Form::Banned, &conditionalBetweenArguments},
    {"c ? co_await a : co_await b (non-trivial result)", Form::Banned, &awaitsInConditionalBranches},
    {"co_await f(T(7)) (constructor temporary)", Form::Banned, &constructedArgument},
    {"co_await f(QString + ..., QUrl(...))", Form::Banned, &constructedQtArguments},
    {"co_await run(function, temporary)", Form::Banned, &runWithFunctionPointer},
};

void resetCounts()
{
    g_live = 0;
    g_made = 0;
    g_destroyedTwice = 0;
}

// Runs one case in this process; 0 when clean.
int runCase(QCoreApplication &app, const Case &c)
{
    resetCounts();
    bool done = false;
    {
        // The inner block destroys the task before the counts are read, so objects held in the
        // coroutine's frame are not taken for leaks.
        QCoro::Task<int> task = c.run();
        task.then([&](int) { done = true; });
        // Sleeps until an event arrives; the timers and future watchers that resume the coroutine
        // need this loop to turn.
        while (!done)
            app.processEvents(QEventLoop::WaitForMoreEvents);
    }
    // A pool thread may still hold its copy of the function and arguments after the result has
    // been delivered. Without this wait such a copy could be counted as live.
    QThreadPool::globalInstance()->waitForDone();
    app.processEvents();
    const bool clean = g_live == 0 && g_destroyedTwice == 0;
    std::printf("made=%d live=%d destroyed-twice=%d\n", int(g_made), int(g_live), int(g_destroyedTwice));
    // Differs from the 1 of a failed table and the 2 of an unknown case.
    return clean ? 0 : 3;
}

// Runs every case in a child process and prints the table.
int runAll(QCoreApplication &app)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Leaks are judged by g_live. A leak report at exit would change the child's exit code for
    // memory that has nothing to do with the case. This replaces any ASAN_OPTIONS inherited from
    // the caller.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    int unsafeAllowed = 0;
    int cleanBanned = 0;
    std::printf("%-52s %-8s %s\n", "form", "rule", "result");
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case &c = kCases[i];
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::number(i)});
        child.waitForFinished(60000);
        const QString out = QString::fromLocal8Bit(child.readAll());
        const bool clean = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
        QString result = QStringLiteral("clean");
        if (!clean) {
            static const QRegularExpression asan(QStringLiteral("AddressSanitizer: (attempting double-free|[a-z-]+)"));
            static const QRegularExpression ubsan(QStringLiteral("runtime error: ([^\\n]+)"));
            // Live may be negative, hence the optional minus sign.
            static const QRegularExpression counts(QStringLiteral("made=\\d+ live=-?\\d+ destroyed-twice=\\d+"));
            // One run can print several of these, so the most telling comes first: a memory fault,
            // then undefined behaviour, then the bare counts, and the exit code when nothing
            // matched.
            if (const auto m = asan.match(out); m.hasMatch())
                result = QStringLiteral("FAULT (AddressSanitizer: %1)").arg(m.captured(1));
            else if (const auto u = ubsan.match(out); u.hasMatch())
                result = QStringLiteral("FAULT (UndefinedBehaviorSanitizer: %1)").arg(u.captured(1));
            else if (const auto n = counts.match(out); n.hasMatch())
                result = QStringLiteral("FAULT (%1)").arg(n.captured(0));
            else
                result = QStringLiteral("FAULT (exit %1)").arg(child.exitCode());
        }
        const bool allowed = c.form == Form::Allowed;
        if (allowed && !clean)
            ++unsafeAllowed;
        // Only counted for the closing line: a banned form that works does not fail the run, while
        // an allowed form that breaks does.
        if (!allowed && clean)
            ++cleanBanned;
        std::printf("%-52s %-8s %s\n", c.name, allowed ? "allowed" : "banned", qPrintable(result));
    }
    (void)app;
    if (unsafeAllowed) {
        std::printf("\n%d allowed form(s) are unsafe with this compiler: the source rule no longer protects.\n",
                    unsafeAllowed);
        return 1;
    }
    std::printf("\nEvery allowed form is clean. %d banned form(s) happen to be clean here as well.\n",
                cleanBanned);
    return 0;
}

// The allowed forms in this process: a sanitizer fault ends it after the name of the case.
int runAllowed(QCoreApplication &app)
{
    int unsafe = 0;
    for (const Case &c : kCases) {
        if (c.form != Form::Allowed)
            continue;
        std::printf("%-52s ", c.name);
        // Standard output is buffered when it goes to a pipe, so without the flush the name would
        // be lost if a sanitizer ended the process during the case.
        std::fflush(stdout);
        if (runCase(app, c) != 0)
            ++unsafe;
    }
    return unsafe ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the timers, child processes and event loop that every mode relies on.
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return runAll(app);
    if (qstrcmp(argv[1], "--allowed") == 0)
        return runAllowed(app);
    bool ok = false;
    const size_t index = QString::fromLocal8Bit(argv[1]).toUInt(&ok);
    // Text that is not a number, a negative one, or 23 and above, as the table holds 23 cases, is
    // refused before it can index the table.
    if (!ok || index >= std::size(kCases)) {
        std::fprintf(stderr, "unknown case %s\n", argv[1]);
        return 2;
    }
    return runCase(app, kCases[index]);
}
