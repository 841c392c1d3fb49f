#include "app_loader.h"
#include "host_window.h"
#include "link_channel.h"
#include "plugin_registry.h"
#include "single_instance.h"
#include "startup_task_channel.h"

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminate(int) {
    const char byte = 1;
    // Only async-signal-safe work here: the event loop picks the byte up.
    [[maybe_unused]] auto n = ::write(g_signalPipe[0], &byte, 1);
}

// Lets the desktop session end the program cleanly with SIGTERM or SIGINT, at
// log-out and shut-down: the event loop ends at once, whatever the window would
// make of a close (during a session a close only hides it). What the store was
// asked to write is written as the program winds down, and a running session is
// in the store already, so it comes back at the next start.
void quitOnTerminate(QApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        [[maybe_unused]] auto n = ::read(g_signalPipe[1], &byte, 1);
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// On X11 the toolkit hands a window's pixels to the server through shared memory by
// default, and before it paints into pixels it has already handed over, it waits
// for the server to answer a round trip. A running session repaints the same few
// figures every second (the countdown, the bubble), so that wait, which wakes two
// threads, comes every second too. Sent over the connection instead, the changed
// pixels go out with the paint and nothing waits; a whole window costs one copy
// more, which only a resize or a new page asks for. Read once, when the toolkit
// connects to the display; other platforms ignore it. Returns whether it was set
// here, so that it can be taken back once the connection exists.
constexpr char kNoSharedPixels[] = "QT_XCB_NO_MITSHM";
bool preferSocketForPixels() {
    if (qEnvironmentVariableIsSet(kNoSharedPixels)) return false;
    qputenv(kNoSharedPixels, "1");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The application gets the arguments as given, before Qt takes its own.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

    const bool socketForPixelsSetHere = preferSocketForPixels();
    QApplication app(argc, argv);
    // The programs this one starts (a browser for a link) keep their own default.
    if (socketForPixelsSetHere) qunsetenv(kNoSharedPixels);
    QApplication::setOrganizationName(QStringLiteral("Harrowdene"));
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationVersion(QStringLiteral("0.1.0+9"));

    // Before the instance is announced: a SIGTERM that arrives while the library
    // loads must still end the program cleanly.
    quitOnTerminate(app);

    SingleInstance instance(QStringLiteral("Harrowdene.Quillmere.Instance"));
    if (!instance.acquire()) {
        // The links of this start (every argument that is not an option) go to the
        // running program, which opens them.
        QStringList links;
        for (const auto& a : args) {
            if (!a.empty() && a.front() != '-') links.push_back(QString::fromStdString(a));
        }
        instance.askOtherToShow(links);
        return 0;
    }

    const QString libraryPath =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/libapp.so"));
    AppLoader loader(libraryPath);
    QString error;
    QuillAppStartFn start = loader.load(&error);
    if (start == nullptr) {
        std::fprintf(stderr, "quillmere: %s\n", qPrintable(error));
        return 1;
    }

    HostWindow window;
    QObject::connect(&instance, &SingleInstance::showRequested, &window, &HostWindow::comeForward);
    // The platform services in their fixed order, then the start-up task channel,
    // which the application finds among the window's children by its name.
    runner::PluginList plugins;
    runner::registerAllPlugins(plugins);
    new StartupTaskChannel(&window);
    auto* links = new LinkChannel(&window);
    QObject::connect(&instance, &SingleInstance::linkRequested, links, &LinkChannel::linkReceived);

    std::vector<const char*> argvOut;
    for (const auto& a : args) argvOut.push_back(a.c_str());
    if (start(&window, static_cast<int>(argvOut.size()), argvOut.data()) != 0) {
        std::fprintf(stderr, "quillmere: the application could not start\n");
        return 1;
    }
    return app.exec() == 0 ? 0 : 1;
}
