#include "../app_bench_main.h"
#include "process_memory.h"

#include "app/startup.h"
#include "app/startup_platform.h"
#include "cloud/share.h"
#include "data/db.h"
#include "data/sql_transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <memory>
#include <random>
#include <string>

// Start-up of the application logic to its first painted frame, in process (the
// program's own start-up platform in a window of this process), against an empty
// Qt Widgets window shown and painted the same way. The process start, library
// loading and the window manager come on top of both; the desktop measurement
// script compares whole programs. Runs off screen unless QT_QPA_PLATFORM says
// otherwise.
namespace {

using quill::testsupport::statusMb;

using namespace quill;

constexpr int kSessions = 10000;
constexpr int kLongHistory = 50000;
constexpr int kPresets = 200;

void spinUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

template <class T>
void wait(const QFuture<T>& future) {
    QFutureWatcher<T> watcher;
    bool done = false;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, [&] { done = true; });
    watcher.setFuture(future);
    spinUntil([&] { return done; });
}

std::string documentText(int i) {
    std::string sequence;
    for (int p = 0; p < 4; ++p) {
        sequence += std::string(p ? "," : "") +
                    R"({"kind":"focus","label":"Deep work","duration":"PT25M"},)"
                    R"({"kind":"short-break","duration":"PT5M"})";
    }
    return R"({"format":"seq/1","name":"Preset )" + std::to_string(i) + R"(","sequence":[)" +
           sequence + "]}";
}

std::string logText() {
    std::string log = "[";
    for (int e = 0; e < 8; ++e) {
        log += (e ? "," : "") + std::string(R"({"type":"advance","at":)") +
               std::to_string(1'600'000'000 + e * 1500) + "}";
    }
    return log + "]";
}

// A profile folder (used as XDG_DATA_HOME): onboarded, with `presets` presets and
// `sessions` finished sessions. Made once per kind and process.
QString profile(int presets, int sessions) {
    static std::map<std::pair<int, int>, std::unique_ptr<QTemporaryDir>> made;
    auto& dir = made[{presets, sessions}];
    if (dir) return dir->path();
    dir = std::make_unique<QTemporaryDir>();
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir->path().toUtf8());
    {
        data::AppDatabase db;
        wait(db.writeSetting("onboarded", "true"));
        wait(db.sql().run<void>([presets, sessions](data::SqlConnection& c) {
            data::SqlTransaction transaction(c);
            data::GeneratedAppDatabase tables;
            for (int i = 0; i < presets; ++i) {
                data::ColumnMap columns =
                    data::PresetsCompanion::insert("preset-" + std::to_string(i),
                                                   "Preset " + std::to_string(i), documentText(i),
                                                   1000, 1000 + i)
                        .toColumns();
                c.write(tables.presets.upsertStatement(columns), tables.presets.bindings(columns),
                        "presets");
            }
            const std::string log = logText();
            for (int i = 0; i < sessions; ++i) {
                data::ColumnMap columns =
                    data::SessionsCompanion::insert(
                        "session-" + std::to_string(i), "Preset", documentText(i % 200),
                        1.6e9 + i * 3600.0, log, i % 10 ? "done" : "ended", 1000,
                        data::SessionsInsertOptions{.endedAt = 1.6e9 + i * 3600.0 + 1500.0})
                        .toColumns();
                c.write(tables.sessions.upsertStatement(columns), tables.sessions.bindings(columns),
                        "sessions");
            }
            transaction.commit();
        }));
    }
    qputenv("XDG_DATA_HOME", saved);
    return dir->path();
}

// Calls `done` after the first paint of `widget`.
class PaintProbe final : public QObject {
public:
    explicit PaintProbe(QWidget* widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// The floor: an empty 460 x 820 window, shown until its first paint.
void BM_EmptyWindowFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("EmptyWindow"));
        window->resize(460, 820);
        PaintProbe probe(window.get());
        window->show();
        spinUntil([&] { return probe.painted; });
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        window.reset();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_EmptyWindowFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

// A program started in a window of its own, once its first frame is drawn (or ten
// seconds have passed). `prepare` adds to the window before the start.
struct Started {
    std::unique_ptr<QWidget> host;
    app::RealStartupPlatform* platform = nullptr;
    std::unique_ptr<app::Startup> startup;
};
Started startProgram(const std::function<void(QWidget*)>& prepare = {}) {
    Started out;
    out.host = std::make_unique<QWidget>();
    out.host->setWindowTitle(QStringLiteral("Quillmere"));
    if (prepare) prepare(out.host.get());
    auto real = std::make_unique<app::RealStartupPlatform>(out.host.get(), [](int) {});
    out.platform = real.get();
    out.startup = std::make_unique<app::Startup>(std::move(real));
    out.startup->run({});
    QElapsedTimer limit;
    limit.start();
    spinUntil([&] { return out.platform->firstFrameDrawn() || limit.elapsed() > 10000; });
    return out;
}

// The whole start-up sequence until the root object's first frame is painted, in a
// window of the desktop's prepared size.
void startUp(benchmark::State& state, const std::function<QString()>& folder) {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    for (auto _ : state) {
        state.PauseTiming();
        qputenv("XDG_DATA_HOME", folder().toUtf8());
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        Started program = startProgram();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        if (!program.platform->firstFrameDrawn()) state.SkipWithError("start-up failed");
        program.startup.reset();
        program.host.reset();
        // Let the store's worker finish before the next start opens the file again.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    qputenv("XDG_DATA_HOME", saved);
}

void BM_StartupFirstFrameEmptyProfile(benchmark::State& state) {
    // A fresh folder for each start: a first start, not onboarded (the intro).
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
    startUp(state, [&folders] {
        folders.push_back(std::make_unique<QTemporaryDir>());
        return folders.back()->path();
    });
}
BENCHMARK(BM_StartupFirstFrameEmptyProfile)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

void BM_StartupFirstFrame10kSessions200Presets(benchmark::State& state) {
    const QString folder = profile(kPresets, kSessions);
    startUp(state, [&folder] { return folder; });
}
BENCHMARK(BM_StartupFirstFrame10kSessions200Presets)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

// The same with the history of years that a heavy user reaches.
void BM_StartupFirstFrame50kSessions200Presets(benchmark::State& state) {
    const QString folder = profile(kPresets, kLongHistory);
    startUp(state, [&folder] { return folder; });
}
BENCHMARK(BM_StartupFirstFrame50kSessions200Presets)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

// The program's link channel as the runner makes it: a child of the window with
// that name and signal, which start-up finds and joins.
class LinkSource : public QObject {
    Q_OBJECT
public:
    explicit LinkSource(QObject* parent) : QObject(parent) {
        setObjectName(QStringLiteral("quillmere/links"));
    }
Q_SIGNALS:
    void linkReceived(const QString& link);
};

// A shared preset's link: a plain preset, or a heavy one whose payload comes near
// the longest link taken (thousands of periods with labels that do not compress).
QString shareLink(bool heavy, int i) {
    Json sequence = Json::array();
    std::mt19937 random(static_cast<unsigned>(i));
    const int periods = heavy ? 1200 : 4;
    for (int p = 0; p < periods; ++p) {
        std::string label;
        for (int c = 0; c < 12; ++c) label += static_cast<char>('a' + random() % 26);
        sequence.push_back(Json{
            {"kind", p % 2 ? "short-break" : "focus"}, {"label", label}, {"duration", "PT5M"}});
    }
    const Json document{
        {"format", "seq/1"}, {"name", "Shared " + std::to_string(i)}, {"sequence", sequence}};
    return QStringLiteral("https://site.test/p#") + cloud::encodeShare(document);
}

// Links handed over in one go by later starts, as the runner's single-instance
// socket passes them on, into a started program: the time until they are all
// handled and the pages built, and the memory the program holds after them.
void handOver(benchmark::State& state, bool heavy) {
    const int count = static_cast<int>(state.range(0));
    std::vector<QString> links;
    for (int i = 0; i < count; ++i) links.push_back(shareLink(heavy, i));
    const QString folder = profile(kPresets, 0);
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    for (auto _ : state) {
        qputenv("XDG_DATA_HOME", folder.toUtf8());
        LinkSource* source = nullptr;
        Started program = startProgram([&](QWidget* host) { source = new LinkSource(host); });
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const double before = statusMb("VmRSS");

        QElapsedTimer timer;
        timer.start();
        for (const QString& link : links) Q_EMIT source->linkReceived(link);
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        state.counters["rss_before_mb"] = before;
        state.counters["rss_after_mb"] = statusMb("VmRSS");
        state.counters["rss_peak_mb"] = statusMb("VmHWM");

        program.startup.reset();
        program.host.reset();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    qputenv("XDG_DATA_HOME", saved);
}

void BM_HandOverOfShareLinks(benchmark::State& state) {
    handOver(state, false);
}
BENCHMARK(BM_HandOverOfShareLinks)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

void BM_HandOverOfHeavyShareLinks(benchmark::State& state) {
    handOver(state, true);
}
BENCHMARK(BM_HandOverOfHeavyShareLinks)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setOrganizationName(QStringLiteral("Harrowdene"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmere"));
    return quill::bench::runWithApplication<QApplication>(argc, argv);
}

#include "main.moc"
