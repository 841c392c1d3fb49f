#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QThread>

#include <xcb/xcb.h>

#include <sys/prctl.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// A private X server (Xvfb) with a window manager (openbox) for tests and
// benchmarks that need a real desktop. Xvfb picks a free display number itself,
// so several can run side by side; readiness is found by asking the X server,
// never by waiting a fixed time. Both processes end with the object.
//
//     PrivateXServer x;
//     if (!x.start(&error)) ...;      // sets DISPLAY for this process
//     ...                             // stop() or the destructor ends both
class PrivateXServer {
public:
    PrivateXServer() = default;
    ~PrivateXServer() { stop(); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Starts Xvfb and openbox and points DISPLAY at them; false with `error`
    // filled when either does not come up within `timeoutMs`.
    bool start(QString* error, int timeoutMs = 20000) {
        m_xvfb.setProgram(QStringLiteral("Xvfb"));
        // -displayfd 1: the server writes its display number to our pipe once it
        // accepts connections.
        m_xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                             QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp"), QStringLiteral("-noreset")});
        m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        m_xvfb.setChildProcessModifier(endWithParent);
        m_xvfb.start();
        if (!m_xvfb.waitForStarted(timeoutMs)) {
            *error = QStringLiteral("Xvfb did not start: ") + m_xvfb.errorString();
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        QByteArray number;
        while (!number.contains('\n')) {
            if (clock.elapsed() > timeoutMs || m_xvfb.state() != QProcess::Running) {
                *error = QStringLiteral("Xvfb gave no display: ") +
                         QString::fromLocal8Bit(m_xvfb.readAllStandardError());
                stop();
                return false;
            }
            m_xvfb.waitForReadyRead(100);
            number += m_xvfb.readAllStandardOutput();
        }
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        qputenv("DISPLAY", m_display.toLocal8Bit());
        // The tests talk X, whatever session they were started from.
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("XDG_SESSION_TYPE", "x11");

        m_wm.setProgram(QStringLiteral("openbox"));
        m_wm.setArguments({QStringLiteral("--sm-disable")});
        m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_wm.setStandardOutputFile(QProcess::nullDevice());
        m_wm.setChildProcessModifier(endWithParent);
        m_wm.start();
        if (!m_wm.waitForStarted(timeoutMs)) {
            *error = QStringLiteral("openbox did not start: ") + m_wm.errorString();
            stop();
            return false;
        }
        if (!waitForWindowManager(timeoutMs - static_cast<int>(clock.elapsed()))) {
            *error = QStringLiteral("openbox did not take the screen");
            stop();
            return false;
        }
        return true;
    }

    // start() for a Qt program: on success DISPLAY and QT_QPA_PLATFORM point at
    // the server; on failure the reason goes to standard error.
    bool startForQt() {
        QString error;
        if (!start(&error)) {
            std::fprintf(stderr, "no private X server: %s\n", qPrintable(error));
            return false;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }

    void stop() {
        for (QProcess* p : {&m_wm, &m_xvfb}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    const QString& display() const { return m_display; }

private:
    // Runs in the child before it starts: the child gets SIGTERM when this
    // process ends, even by a crash, so no server outlives its test.
    static void endWithParent() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }

    // The window manager is ready once it has announced itself on the root
    // window (_NET_SUPPORTING_WM_CHECK).
    bool waitForWindowManager(int timeoutMs) {
        xcb_connection_t* c = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(c) != 0) {
            xcb_disconnect(c);
            return false;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char* name = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t check = atom ? atom->atom : 0;
        std::free(atom);
        QElapsedTimer clock;
        clock.start();
        bool ready = false;
        while (!ready && clock.elapsed() < timeoutMs && m_wm.state() == QProcess::Running) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
            ready = reply && xcb_get_property_value_length(reply) > 0;
            std::free(reply);
            // Polling the server: each round trip is a question, not a sleep.
            if (!ready) QThread::msleep(20);
        }
        // Announced is not yet at work: a window mapped now must be shown by
        // the manager before the server counts as ready.
        if (ready) ready = probeManaged(c, root, timeoutMs - static_cast<int>(clock.elapsed()));
        xcb_disconnect(c);
        return ready;
    }

    bool probeManaged(xcb_connection_t* c, xcb_window_t root, int timeoutMs) {
        const xcb_window_t probe = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c, probe);
        // Under a window manager the map is only a request; the window shows
        // once the manager has handled it. A manager still starting up may drop
        // requests that came early, so the request is repeated until one is
        // handled.
        QElapsedTimer clock;
        clock.start();
        bool managed = false;
        int rounds = 0;
        while (!managed && clock.elapsed() < timeoutMs && m_wm.state() == QProcess::Running) {
            xcb_get_window_attributes_reply_t* reply =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, probe), nullptr);
            managed = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(reply);
            if (managed) break;
            QThread::msleep(20);
            if (++rounds % 10 == 0) {
                xcb_unmap_window(c, probe);
                xcb_map_window(c, probe);
            }
        }
        xcb_destroy_window(c, probe);
        xcb_flush(c);
        return managed;
    }

    QProcess m_xvfb;
    QProcess m_wm;
    QString m_display;
};
