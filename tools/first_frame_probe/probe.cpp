// A measuring aid, preloaded into a Qt Widgets program (LD_PRELOAD): it ends the
// process right after the first frame of a chosen widget has been painted and
// flushed, and prints what the process spent until then. Not part of the program.
//
//   QUILL_PROBE_CLASS  the class whose first paint counts (QObject::inherits), for
//                      example quill::app::LarkspenApp; unset: any top-level window
//   QUILL_PROBE_T0     the launch time, nanoseconds of CLOCK_REALTIME (date +%s%N)
//   QUILL_PROBE_OUT    a file the line is appended to (else standard error)
//
// Prints: expose_cpu_ms=… expose_wall_ms=… frame_cpu_ms=… frame_wall_ms=… user_ms=…
// sys_ms=… faults=… (the page faults)
// (expose: the first top-level window shown by the X server and window manager).
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double wallMs() {
    const char* t0 = std::getenv("QUILL_PROBE_T0");
    if (t0 == nullptr) return -1;
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    const long double now = static_cast<long double>(t.tv_sec) * 1e9L + t.tv_nsec;
    return static_cast<double>((now - std::strtold(t0, nullptr)) / 1e6L);
}

class Probe final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && m_exposeCpu < 0) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window != nullptr && window->isExposed()) {
                m_exposeCpu = cpuMs();
                m_exposeWall = wallMs();
            }
        }
        if (event->type() == QEvent::Paint && !m_done) {
            auto* widget = qobject_cast<QWidget*>(watched);
            const char* target = std::getenv("QUILL_PROBE_CLASS");
            const bool counts = widget != nullptr &&
                                (target && *target ? widget->inherits(target) : widget->isWindow());
            if (counts) {
                m_done = true;
                // After this paint has been drawn and flushed.
                QTimer::singleShot(0, this, [this] { finish(); });
            }
        }
        return false;
    }

private:
    void finish() {
        const double cpu = cpuMs();
        const double wall = wallMs();
        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
        char line[320];
        std::snprintf(line, sizeof line,
                      "expose_cpu_ms=%.2f expose_wall_ms=%.2f frame_cpu_ms=%.2f "
                      "frame_wall_ms=%.2f user_ms=%.2f sys_ms=%.2f faults=%ld\n",
                      m_exposeCpu, m_exposeWall, cpu, wall, ms(use.ru_utime), ms(use.ru_stime),
                      use.ru_minflt + use.ru_majflt);
        FILE* out = stderr;
        if (const char* path = std::getenv("QUILL_PROBE_OUT")) {
            if (FILE* f = std::fopen(path, "a")) out = f;
        }
        std::fputs(line, out);
        std::fflush(out);
        _exit(0);
    }

    double m_exposeCpu = -1;
    double m_exposeWall = -1;
    bool m_done = false;
};

void install() {
    qApp->installEventFilter(new Probe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
