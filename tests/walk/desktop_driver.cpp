/*
 * Drives desktop programs on a private X display with its own session bus and notification daemon.
 * It works from outside: ImageMagick takes pictures of the screen, tesseract reads the words in
 * them, and xdotool moves the mouse and presses keys. start() has to succeed first, because it
 * brings up display, bus and daemon in that order and sets the bus address that later child
 * environments carry. Each program has a home directory of its own, and use() selects the one that
 * the program methods act on. A text search runs from takePicture() through readPicture() to
 * placesOf(), and its boxes are in screen pixels, ready for click().
 */
#include "desktop_driver.h"

#include "support/platform/quiet_bus_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <sys/prctl.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <utility>

#ifndef QUILL_PROGRAM
#error "QUILL_PROGRAM names the program under test"
#endif

namespace {

// Runs in the forked child before the new program is loaded, so only plain system calls belong
// here. The setting survives the exec: the kernel kills the child when the thread that started it
// ends, so a crashed walk leaves no bus, daemon or program behind.
void endWithParent() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// Strips non-word characters from both ends and leaves those inside: "(Start-1min)" becomes
// "Start-1min". Without the Unicode option \w covers ASCII only, so an accented letter at an edge
// goes too; sameWord() passes both sides through here, so they lose the same letters.
QString bare(const QString& word) {
    static const QRegularExpression edges(QStringLiteral("^[^\\w]+|[^\\w]+$"));
    QString out = word;
    out.remove(edges);
    return out;
}

// Whether the screen's word reads as `wanted`. The reader often runs a word into
// what follows a separator ("Start·1 min" reads "Start-1min"), so the last word of
// a phrase may also stand before a separator.
bool sameWord(const QString& seen, const QString& wanted, bool last) {
    const QString want = bare(wanted);
    if (bare(seen) == want) return true;
    if (!last) return false;
    static const QRegularExpression separator(QStringLiteral("[^\\w]"));
    // For a seen "Start-1min" the part before the first separator is "Start", so a wanted "Start"
    // matches and a wanted "Star" does not. A wanted word with a separator inside can match only
    // through the full comparison above.
    const QString head = bare(seen).section(separator, 0, 0);
    return !head.isEmpty() && head == want && head.size() < bare(seen).size();
}

}  // namespace

// The program under test takes index 0, and programs added later count up from 1. The empty
// environment means it gets no variables beyond those that programEnvironment() sets.
DesktopDriver::DesktopDriver() {
    addProgram(QStringLiteral(QUILL_PROGRAM), {});
}

// Takes things down in the reverse order of their need: the programs first, then the daemon, then
// the bus, and the display last, since the others are its clients.
DesktopDriver::~DesktopDriver() {
    for (int i = 0; i < static_cast<int>(m_programs.size()); ++i) {
        // killProgram() acts on the selected program, so each one has to be selected in turn.
        use(i);
        killProgram();
    }
    // kill() only sends the signal. The wait collects the process, so that the QProcess member is
    // not destroyed while its child still runs.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.kill();
        m_bus.waitForFinished(5000);
    }
    m_x.stop();
}

// On failure it fills *error and returns false at once; whatever has started by then is ended by
// the destructor.
bool DesktopDriver::start(QString* error) {
    if (!m_x.start(error)) return false;
    // A session bus that starts no service by itself: a call to the notification
    // name before the walk's daemon owns it must not start another daemon with the
    // desktop's own settings in its place.
    const QString busConfig = m_scratch.filePath(QStringLiteral("bus.conf"));
    QFile config(busConfig);
    if (!config.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write the bus settings");
        return false;
    }
    config.write(kQuietBusConfig);
    // Closing writes out the buffered text, which must be on disk before dbus-daemon reads it.
    config.close();
    m_bus.setProgram(QStringLiteral("dbus-daemon"));
    // With --nofork the bus stays the direct child of this QProcess, so state() and kill() reach
    // the real daemon. The address is printed on standard output, where the loop below collects
    // it.
    m_bus.setArguments({QStringLiteral("--config-file=") + busConfig, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
    m_bus.setChildProcessModifier(endWithParent);
    m_bus.start();
    QElapsedTimer clock;
    clock.start();
    QByteArray address;
    // The address may arrive in pieces, so it is complete only once its closing newline is there.
    while (!address.contains('\n')) {
        if (clock.elapsed() > 10000 || m_bus.state() == QProcess::NotRunning) {
            *error = QStringLiteral("no session bus: ") +
                     QString::fromLocal8Bit(m_bus.readAllStandardError());
            return false;
        }
        // A short wait, so that the time limit and a bus that has died are noticed within about a
        // tenth of a second.
        m_bus.waitForReadyRead(100);
        address += m_bus.readAllStandardOutput();
    }
    m_busAddress = QString::fromLocal8Bit(address.trimmed());
    // Set in the walk's own process as well, so that code here which opens the session bus from
    // now on reaches the private one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toLocal8Bit());
    return startNotificationDaemon(error);
}

// The real notification daemon on the private bus. Its action menu goes through a
// small picker in place of dmenu: the picker keeps the menu it was offered and
// answers with the first line holding the wanted text. The bubbles sit at the
// screen's bottom left, clear of the program's window.
bool DesktopDriver::startNotificationDaemon(QString* error) {
    // The picker gets the menu on standard input and prints its choice. The wanted text reaches
    // grep through a file and as a fixed string (-F), so quotes, dots or stars in it have no
    // special meaning to the shell or to grep. Both paths go in through one arg() call, so a
    // percent sign in the first is not taken for a placeholder.
    const QString picker = m_scratch.filePath(QStringLiteral("pick-action"));
    QFile script(picker);
    if (!script.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write the action picker");
        return false;
    }
    // The menu is written aside and then moved into place, so it is whole once seen.
    script.write(QStringLiteral("#!/bin/sh\ncat > '%1.part'\nmv '%1.part' '%1'\n"
                                "grep -m1 -F -f '%2' '%1'\n")
                     .arg(m_scratch.filePath(QStringLiteral("menu.txt")),
                          m_scratch.filePath(QStringLiteral("choice.txt")))
                     .toLocal8Bit());
    script.close();
    // The daemon runs the picker as a program, so the file needs the execute bit.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString config = m_scratch.filePath(QStringLiteral("dunstrc"));
    QFile rc(config);
    if (!rc.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write the daemon's settings");
        return false;
    }
    rc.write(QStringLiteral("[global]\ndmenu = %1\norigin = bottom-left\noffset = 10x10\n"
                            "width = 300\n")
                 .arg(picker)
                 .toLocal8Bit());
    rc.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_x.display());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    m_daemon.setProcessEnvironment(env);
    m_daemon.setProgram(QStringLiteral("dunst"));
    m_daemon.setArguments({QStringLiteral("-config"), config});
    // Both output channels are joined, so that the error text below includes whatever the daemon
    // wrote to either.
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    m_daemon.setChildProcessModifier(endWithParent);
    m_daemon.start();
    if (!m_daemon.waitForStarted(10000)) {
        *error = QStringLiteral("the notification daemon did not start: ") + m_daemon.errorString();
        return false;
    }
    // Ready once it answers on the bus.
    QElapsedTimer clock;
    clock.start();
    // A started process may not have claimed its bus name yet, so dunstctl is asked until it
    // succeeds. The loop gives up after 10 seconds, or at once when the daemon has ended.
    while (!run(QStringLiteral("dunstctl"), {QStringLiteral("is-paused")})) {
        if (clock.elapsed() > 10000 || m_daemon.state() == QProcess::NotRunning) {
            *error = QStringLiteral("the notification daemon never answered: ") +
                     QString::fromLocal8Bit(m_daemon.readAll());
            return false;
        }
        QThread::msleep(100);
    }
    return true;
}

// Returns the lines of the menu that was offered, or an empty list when none appeared within 5
// seconds. The old menu is removed first because the file's appearance is the sign that the picker
// ran, and the choice is written before the menu is asked for because the picker reads it straight
// away. The result tells what was offered, not whether the choice was among it.
QStringList DesktopDriver::pickNotificationAction(const QString& choice) {
    const QString menu = m_scratch.filePath(QStringLiteral("menu.txt"));
    QFile::remove(menu);
    QFile wanted(m_scratch.filePath(QStringLiteral("choice.txt")));
    if (!wanted.open(QIODevice::WriteOnly)) return {};
    // grep takes one pattern from each line of this file. An empty choice gives an empty pattern,
    // which matches any line, so the first entry of the menu is picked.
    wanted.write(choice.toUtf8() + '\n');
    wanted.close();
    run(QStringLiteral("dunstctl"), {QStringLiteral("context")});
    // The daemon runs the picker on a thread of its own.
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(menu) && clock.elapsed() < 5000) QThread::msleep(50);
    QFile offered(menu);
    if (!offered.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(offered.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Returns the index to hand to use(); the new program is neither selected nor started. It is held
// by pointer because a QProcess cannot be moved when the vector grows.
int DesktopDriver::addProgram(const QString& binary, const QProcessEnvironment& environment) {
    auto added = std::make_unique<Program>();
    added->binary = binary;
    added->environment = environment;
    m_programs.push_back(std::move(added));
    return static_cast<int>(m_programs.size()) - 1;
}

// An index out of range is ignored and the earlier selection stays.
void DesktopDriver::use(int index) {
    if (index >= 0 && index < static_cast<int>(m_programs.size())) m_current = index;
}

// The file to which the browser script of the selected program appends web addresses, one to a
// line. It does not exist until the first address is opened.
QString DesktopDriver::browserLog() const {
    return program().home.filePath(QStringLiteral("browser.log"));
}

// Later inserts win, so the order matters: the system's variables, the search path, the program's
// own variables, then the fixed ones. A program's own environment can therefore replace PATH but
// not HOME, DISPLAY or the bus address.
QProcessEnvironment DesktopDriver::programEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = program().home.path();
    // The program's browser: it keeps the web addresses it is given and hands the
    // rest to the desktop's xdg-open.
    const QString bin = home + QStringLiteral("/bin");
    // The script is written once for each home and found there by later calls.
    if (!QFile::exists(bin + QStringLiteral("/xdg-open"))) {
        QDir().mkpath(bin);
        QFile browser(bin + QStringLiteral("/xdg-open"));
        if (browser.open(QIODevice::WriteOnly)) {
            browser.write(QStringLiteral("#!/bin/sh\ncase \"$1\" in\n"
                                         "  https://*|http://*) printf '%s\\n' \"$1\" >> '%1' ;;\n"
                                         "  *) exec /usr/bin/xdg-open \"$@\" ;;\nesac\n")
                              .arg(browserLog())
                              .toLocal8Bit());
            browser.close();
            browser.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    // The script's directory goes in front, so that a lookup of xdg-open finds it before the
    // system's. The script calls the real one by its full path and so does not call itself.
    env.insert(QStringLiteral("PATH"), bin + u':' + env.value(QStringLiteral("PATH")));
    for (const QString& name : program().environment.keys())
        env.insert(name, program().environment.value(name));
    // All the base directories lie below the program's own home, so programs do not share settings
    // or data with each other or with the user.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("DISPLAY"), m_x.display());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    // Together with the removal of WAYLAND_DISPLAY below, this keeps a Qt program on the private X
    // display even when the walk is started from a Wayland session.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The phrases searched for on the screen depend on the language. LANGUAGE is set too because
    // gettext prefers it to LANG.
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_GB.UTF-8"));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_ACCESSIBILITY"));
    return env;
}

// Returns once the process exists, which is before its window shows; waitFor() can be used to wait
// for text in it.
bool DesktopDriver::startProgram(QString* error) {
    const QString runtime = program().home.path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    // The desktop's base directory rules ask for a runtime directory that its owner alone can
    // enter.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess& process = program().process;
    process.setProgram(program().binary);
    process.setProcessEnvironment(programEnvironment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setChildProcessModifier(endWithParent);
    process.start();
    if (!process.waitForStarted(10000)) {
        *error = process.errorString();
        return false;
    }
    return true;
}

// Starts the selected binary a second time with the same home and bus as the first. It succeeds
// when that process ends by itself with code 0 within timeoutMs. The process is kept apart from
// program().process, so the window search and killProgram() still mean the first one.
bool DesktopDriver::startAgainWith(const QStringList& args, QString* error, int timeoutMs) {
    QProcess again;
    again.setProcessEnvironment(programEnvironment());
    again.setProcessChannelMode(QProcess::MergedChannels);
    again.setChildProcessModifier(endWithParent);
    again.start(program().binary, args);
    if (!again.waitForFinished(timeoutMs)) {
        again.kill();
        again.waitForFinished(5000);
        *error = QStringLiteral("the second start did not end: ") +
                 QString::fromLocal8Bit(again.readAll());
        return false;
    }
    if (again.exitStatus() != QProcess::NormalExit || again.exitCode() != 0) {
        *error =
            QStringLiteral("the second start failed: ") + QString::fromLocal8Bit(again.readAll());
        return false;
    }
    return true;
}

// An empty result stands both for a clipboard without text and for a failed xclip.
QString DesktopDriver::clipboard() {
    QByteArray out;
    if (!run(QStringLiteral("xclip"),
             {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")},
             &out, 10000))
        return {};
    return QString::fromUtf8(out);
}

// xdotool chains its commands: the window found by the search is the one that windowsize and
// windowmove act on, so neither needs an id. The window must be visible to be found.
void DesktopDriver::placeProgramWindow(const QRect& place) {
    run(QStringLiteral("xdotool"),
        programWindowSearch(true) +
            QStringList{QStringLiteral("windowsize"), QString::number(place.width()),
                        QString::number(place.height()), QStringLiteral("windowmove"),
                        QString::number(place.x()), QString::number(place.y())});
}

// Opens a link the way the desktop would: the program's desktop entry is installed in its own
// home, the table of link types is rebuilt, and xdg-open is given the link.
bool DesktopDriver::openLink(const QString& link, QString* error) {
    const QString apps = program().home.path() + QStringLiteral("/.local/share/applications");
    const QString entry = QStringLiteral("com.harrowdene.Quillmere.desktop");
    QDir().mkpath(apps);
    // QFile::copy() does not overwrite, so a second call would fail on the entry left by the
    // first.
    QFile::remove(apps + u'/' + entry);
    if (!QFile::copy(QStringLiteral(QUILL_BINARY_DIR "/") + entry, apps + u'/' + entry)) {
        *error = QStringLiteral("the build has no desktop entry");
        return false;
    }
    QProcessEnvironment env = programEnvironment();
    // No desktop of a known kind: xdg-open takes its generic way through the entries.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "XDG_SESSION_DESKTOP"})
        env.remove(QString::fromLatin1(name));
    // The order matters, since the database has to list the entry before xdg-open looks for a
    // handler. The first step that fails ends the loop, and its output goes into *error.
    for (const auto& [program, args] : std::vector<std::pair<QString, QStringList>>{
             {QStringLiteral("update-desktop-database"), {apps}},
             {QStringLiteral("xdg-open"), {link}}}) {
        QProcess step;
        step.setProcessEnvironment(env);
        step.setProcessChannelMode(QProcess::MergedChannels);
        step.start(program, args);
        if (!step.waitForFinished(20000) || step.exitStatus() != QProcess::NormalExit ||
            step.exitCode() != 0) {
            *error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(step.readAll());
            return false;
        }
    }
    return true;
}

// SIGKILL cannot be caught, so the program gets no chance to save or tidy up, as in a crash.
void DesktopDriver::killProgram() {
    QProcess& process = program().process;
    // Without a running process processId() is 0, and kill() with 0 would signal the walk's own
    // process group.
    if (process.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    process.waitForFinished(10000);
}

// Asks the program to end and returns the milliseconds it took with its exit code. There is no
// value when it was not running, or when it outlasts timeoutMs, in which case it is left running.
std::optional<std::pair<qint64, int>> DesktopDriver::terminateProgram(int timeoutMs) {
    QProcess& process = program().process;
    if (process.state() == QProcess::NotRunning) return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(timeoutMs)) return std::nullopt;
    // A program that the signal itself ended has no exit code and gives -1, which cannot clash
    // with a real code, as those run from 0 to 255.
    return std::make_pair(clock.elapsed(),
                          process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1);
}

bool DesktopDriver::programRunning() const {
    return program().process.state() != QProcess::NotRunning;
}

// Reading empties the buffer, so a call returns just what has come in since the one before.
QString DesktopDriver::programOutput() {
    return QString::fromLocal8Bit(program().process.readAll());
}

// Runs a tool on the private display and bus and blocks until it ends. True means a normal end
// with code 0. After a timeout *out is left as it was, but after a non-zero exit it is filled all
// the same.
bool DesktopDriver::run(const QString& program, const QStringList& args, QByteArray* out,
                        int timeoutMs) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_x.display());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    // tesseract uses OpenMP, and this holds it to one thread.
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (out) *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QRect DesktopDriver::screenArea() {
    // Only the program's window (with a margin for its frame) is read when it
    // shows: half the pixels to read.
    QRect window = programWindow();
    // A window of 800x600 at 100,50 becomes 880x680 at 60,10. The result may reach past the
    // screen's edge; takePicture() cuts it back.
    if (!window.isEmpty()) window = window.adjusted(-40, -40, 40, 40);
    return window.isEmpty() ? QRect(0, 0, 1920, 1080) : window;
}

std::vector<DesktopDriver::Word> DesktopDriver::readScreen() {
    return readArea(screenArea());
}

// Both readings are of one picture and are put one after the other, so a word that both recognise
// is in the list twice. Keeping them apart leaves the words of a phrase next to each other within
// a reading.
std::vector<DesktopDriver::Word> DesktopDriver::readArea(const QRect& area) {
    std::vector<Word> words;
    const QRect window = takePicture(area);
    for (int pass = 0; pass < kReadings; ++pass) {
        std::vector<Word> read = readPicture(window, pass);
        words.insert(words.end(), read.begin(), read.end());
    }
    return words;
}

// Saves a picture of the whole screen and returns the part that readPicture() should read. An area
// 880 wide that begins at x -20 is cut to 860 from x 0. A null rectangle means that no picture was
// taken, and readPicture() then returns no words.
QRect DesktopDriver::takePicture(const QRect& area) {
    if (!run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                        m_scratch.filePath(QLatin1String(kPicture))}))
        return {};
    const QRect window = area.intersected(QRect(0, 0, 1920, 1080));
    return window.isEmpty() ? QRect(0, 0, 1920, 1080) : window;
}

// Reads the picture that takePicture() saved last. pass picks the variant and must be from 0 to
// kReadings - 1.
std::vector<DesktopDriver::Word> DesktopDriver::readPicture(const QRect& window, int pass) {
    if (window.isEmpty()) return {};
    // The screen is read two ways: in grey at twice the size stretched to full
    // contrast, and cut to black and white, which finds text on coloured buttons.
    // Sparse mode finds text scattered over a screen rather than a page of prose.
    const QStringList variants[kReadings] = {
        {QStringLiteral("-normalize")},
        {QStringLiteral("-threshold"), QStringLiteral("40%")},
    };
    const QString shot = m_scratch.filePath(QStringLiteral("screen%1.png").arg(pass));
    // convert works through its options in order: cropping comes before resizing, so the geometry
    // is in screen pixels, and +repage drops the crop's offset. The variant goes last and so works
    // on the enlarged grey picture.
    QStringList args = {m_scratch.filePath(QLatin1String(kPicture)),
                        QStringLiteral("-crop"),
                        QStringLiteral("%1x%2+%3+%4")
                            .arg(window.width())
                            .arg(window.height())
                            .arg(window.x())
                            .arg(window.y()),
                        QStringLiteral("+repage"),
                        QStringLiteral("-colorspace"),
                        QStringLiteral("Gray"),
                        QStringLiteral("-resize"),
                        QStringLiteral("200%")};
    args << variants[pass] << shot;
    if (!run(QStringLiteral("convert"), args)) return {};
    QByteArray tsv;
    if (!run(QStringLiteral("tesseract"),
             {shot, QStringLiteral("-"), QStringLiteral("--psm"), QStringLiteral("11"),
              QStringLiteral("tsv")},
             &tsv))
        return {};
    std::vector<Word> words;
    for (const QByteArray& line : tsv.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        // tesseract writes twelve columns, and level 5 marks a single word. This also passes over
        // the heading and the rows for blocks, paragraphs and lines.
        if (f.size() < 12 || f[0] != "5") continue;
        const QString text = QString::fromUtf8(f[11]).trimmed();
        if (text.isEmpty()) continue;
        Word w;
        w.text = text;
        // Undoes the doubling, then moves from the crop to the screen: a word at 300,120 in the
        // picture of a window at 60,10 lies at 150 + 60, 60 + 10, that is 210,70.
        w.box = QRect(f[6].toInt() / 2, f[7].toInt() / 2, f[8].toInt() / 2, f[9].toInt() / 2)
                    .translated(window.topLeft());
        w.line = pass * 1000000 + f[2].toInt() * 10000 + f[3].toInt() * 100 + f[4].toInt();
        words.push_back(w);
    }
    return words;
}

// Returns the raw colours of an area, cut to the screen, so the result can be smaller than asked
// for. Each pixel takes three bytes, and pixel x,y begins at (y * width + x) * 3. A failure gives
// a default Pixels.
DesktopDriver::Pixels DesktopDriver::grab(const QRect& area) {
    const QRect box = area.intersected(QRect(0, 0, 1920, 1080));
    if (box.isEmpty()) return {};
    // A binary PPM: a header of four values, then the pixels.
    const QString file = m_scratch.filePath(QStringLiteral("grab.ppm"));
    if (!run(QStringLiteral("import"),
             {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
              QStringLiteral("%1x%2+%3+%4")
                  .arg(box.width())
                  .arg(box.height())
                  .arg(box.x())
                  .arg(box.y()),
              QStringLiteral("+repage"), QStringLiteral("-depth"), QStringLiteral("8"), file}))
        return {};
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = in.readAll();
    QList<QByteArray> header;
    qsizetype at = 0;
    // Collects the four values, which are the format, width, height and highest colour value,
    // whatever blanks or line ends stand between them.
    while (header.size() < 4 && at < data.size()) {
        while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
        const qsizetype from = at;
        while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
        header.push_back(data.mid(from, at - from));
    }
    ++at;  // the one blank after the header
    // A highest value of 255 means one byte for each colour, which the size sum below relies on.
    if (header.size() < 4 || header[0] != "P6" || header[3] != "255") return {};
    Pixels pixels;
    pixels.width = header[1].toInt();
    pixels.height = header[2].toInt();
    pixels.rgb = data.mid(at, qsizetype(pixels.width) * pixels.height * 3);
    // A file cut short is refused, so rgb holds as many bytes as width and height promise.
    if (pixels.rgb.size() != qsizetype(pixels.width) * pixels.height * 3) return {};
    return pixels;
}

// Searches both readings, so one place on the screen can come back twice with slightly different
// boxes.
std::vector<QRect> DesktopDriver::findAll(const QString& phrase) {
    return placesOf(phrase, readScreen());
}

// Tries each word as the start of the phrase and compares the words that follow it in reading
// order. A match gives one box around all its words.
std::vector<QRect> DesktopDriver::placesOf(const QString& phrase, const std::vector<Word>& words) {
    const QStringList wanted = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<QRect> found;
    // With no words to compare, every position would count as a match.
    if (wanted.isEmpty()) return found;
    for (size_t i = 0; i + wanted.size() <= words.size(); ++i) {
        QRect box;
        bool match = true;
        for (qsizetype k = 0; k < wanted.size(); ++k) {
            const Word& w = words[i + static_cast<size_t>(k)];
            // The words of a phrase stand side by side on one line of the screen.
            const bool sameLine = std::abs(w.box.center().y() - words[i].box.center().y()) <=
                                  std::max(6, words[i].box.height() / 2);
            // The left edge of box stays that of the first word, so each later word has to begin
            // to the right of the first. The height test before it allows half the first word's
            // height but at least 6 pixels: 15 for a word 30 high, 6 for one 10 high.
            const bool follows = k == 0 || w.box.left() > box.left();
            if (!sameLine || !follows || !sameWord(w.text, wanted[k], k + 1 == wanted.size())) {
                match = false;
                break;
            }
            box = box.united(w.box);
        }
        if (match) found.push_back(box);
    }
    return found;
}

// Returns the first match in reading order. No value means that neither reading showed the phrase
// or that no picture could be taken.
std::optional<QRect> DesktopDriver::find(const QString& phrase) {
    // The second reading of the same picture only when the first does not show the
    // phrase: each reading takes the better part of a second.
    const QRect window = takePicture(screenArea());
    for (int pass = 0; pass < kReadings; ++pass) {
        const auto found = placesOf(phrase, readPicture(window, pass));
        if (!found.empty()) return found.front();
    }
    return std::nullopt;
}

// Looks at least once, even with a limit of 0. The limit is checked after a look, so the call can
// run over by the length of one.
std::optional<QRect> DesktopDriver::waitFor(const QString& phrase, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
        if (auto box = find(phrase)) return box;
        if (clock.elapsed() > timeoutMs) return std::nullopt;
        // Lets Qt handle what is waiting in this process, such as output from the children. It
        // returns when nothing is pending, so the pace comes from the readings and not from the
        // 200.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    }
}

// Gone means that both readings of one picture lack the phrase.
bool DesktopDriver::waitGone(const QString& phrase, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
        if (!find(phrase)) return true;
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    }
}

QString DesktopDriver::screenText() {
    QString text;
    // Far from any real position, so the first word begins a line. After that a word starts a new
    // line when its centre lies more than 6 pixels above or below that of the word before.
    int lastY = -1000;
    for (const Word& w : readScreen()) {
        text += (std::abs(w.box.center().y() - lastY) > 6 ? QStringLiteral("\n")
                                                          : QStringLiteral(" ")) +
                w.text;
        lastY = w.box.center().y();
    }
    return text;
}

void DesktopDriver::click(QPoint at) {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// The program's window: its name, and its process when the program runs (a second
// program on the screen has the same name).
QStringList DesktopDriver::programWindowSearch(bool onlyVisible) const {
    // With --all a window has to meet every condition given; otherwise xdotool accepts one that
    // meets any of them, and a window of the right name but another process would do.
    QStringList args = {QStringLiteral("search"), QStringLiteral("--all")};
    if (onlyVisible) args << QStringLiteral("--onlyvisible");
    if (program().process.state() != QProcess::NotRunning)
        args << QStringLiteral("--pid") << QString::number(program().process.processId());
    // The name is a regular expression, anchored at both ends so that longer titles do not match.
    args << QStringLiteral("--name") << QStringLiteral("^Quillmere$");
    return args;
}

// Position and size of the visible window on the screen, or an empty rectangle when none is found;
// screenArea() relies on that to fall back to the whole screen.
QRect DesktopDriver::programWindow() {
    QByteArray out;
    if (!run(QStringLiteral("xdotool"),
             programWindowSearch(true) +
                 QStringList{QStringLiteral("getwindowgeometry"), QStringLiteral("--shell")},
             &out))
        return {};
    int x = 0, y = 0, w = 0, h = 0;
    // The --shell form prints one NAME=value pair to a line, and mid() skips the name with its
    // equals sign: "WIDTH=800" gives 800.
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("X=")) x = line.mid(2).toInt();
        if (line.startsWith("Y=")) y = line.mid(2).toInt();
        if (line.startsWith("WIDTH=")) w = line.mid(6).toInt();
        if (line.startsWith("HEIGHT=")) h = line.mid(7).toInt();
    }
    return QRect(x, y, w, h);
}

// The key press goes to the window that has the focus, so the program's window is activated first
// and --sync waits until it is active.
void DesktopDriver::closeProgramWindow() {
    run(QStringLiteral("xdotool"),
        programWindowSearch(true) +
            QStringList{QStringLiteral("windowactivate"), QStringLiteral("--sync")});
    key(QStringLiteral("alt+F4"));
}

// Searches hidden windows too, so a window that is not showing can be brought to the front.
void DesktopDriver::activateProgramWindow() {
    run(QStringLiteral("xdotool"),
        programWindowSearch(false) + QStringList{QStringLiteral("windowactivate")});
}

// Returns the raw xprop text for all the windows found, hidden ones included, joined together. It
// is empty when the search finds none.
QString DesktopDriver::programWindowStates() {
    QByteArray ids;
    if (!run(QStringLiteral("xdotool"), programWindowSearch(false), &ids)) return {};
    QString states;
    for (const QByteArray& id : ids.split('\n')) {
        if (id.trimmed().isEmpty()) continue;
        QByteArray out;
        run(QStringLiteral("xprop"),
            {QStringLiteral("-id"), QString::fromLatin1(id.trimmed()),
             QStringLiteral("_NET_WM_STATE"), QStringLiteral("WM_STATE")},
            &out);
        states += QString::fromUtf8(out);
    }
    return states;
}

// Clicks the middle of the whole phrase. Returns false without touching the mouse when the phrase
// does not show in time.
bool DesktopDriver::clickText(const QString& phrase, int timeoutMs) {
    const auto box = waitFor(phrase, timeoutMs);
    if (!box) return false;
    click(box->center());
    return true;
}

// Press and release are two separate xdotool runs, and the button stays down between them. Events
// are handled meanwhile, so the walk's own process does not stall. The hold lasts at least ms,
// plus the time the second run takes to start.
void DesktopDriver::hold(QPoint at, int ms) {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
         QString::number(at.y()), QStringLiteral("mousedown"), QStringLiteral("1")});
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
}

// Button 5 is the wheel turned down in X, so each click is one notch, with 40 milliseconds between
// notches. The pointer is moved first because the wheel acts on what lies under it.
void DesktopDriver::scrollDown(QPoint at, int clicks) {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
         QString::number(clicks), QStringLiteral("--delay"), QStringLiteral("40"),
         QStringLiteral("5")});
}

// The text goes to whatever has the focus, so the field must be clicked or otherwise focused
// beforehand.
void DesktopDriver::type(const QString& text) {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

// Takes xdotool's key names joined by plus signs, such as "alt+F4", and sends them to the focused
// window.
void DesktopDriver::key(const QString& combo) {
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), combo});
}

// Saves the whole screen, not just the program's window. ImageMagick picks the format from the
// ending of the file name.
void DesktopDriver::saveScreenshot(const QString& file) {
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
}
