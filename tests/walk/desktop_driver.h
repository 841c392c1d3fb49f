#pragma once

#include "support/private_x_server.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Drives the real program the way a person does: it reads the screen (a screenshot
// read by OCR), moves the pointer, clicks, holds and types through xdotool. It owns
// every process it starts (X server, window manager, session bus, the notification
// daemon, the programs) and ends them with itself.
//
// It may run several programs side by side, each with its own home folder: the
// calls about "the program" (start, window, reading, links) go to the one chosen
// with use(); the first is the one built as QUILL_PROGRAM.
class DesktopDriver {
public:
    DesktopDriver();
    ~DesktopDriver();

    // Starts the X server, the window manager and a private session bus; false with
    // `error` set when one does not come up.
    bool start(QString* error);
    // The address of the private session bus.
    const QString& busAddress() const { return m_busAddress; }

    // Opens the notification daemon's action menu and picks the first action whose
    // menu line contains `choice` (the daemon lists each as "#<label> (<summary>)
    // [<id>,<key>]"), as a person picking it would. Returns the lines the menu
    // offered; empty when the daemon showed no notification with an action.
    QStringList pickNotificationAction(const QString& choice);

    // Adds a program with a home folder of its own, started from `binary` with
    // `environment` added to its own; its number for use().
    int addProgram(const QString& binary, const QProcessEnvironment& environment);
    // Points the calls about "the program" at program `index` (0: the first).
    void use(int index);
    int current() const { return m_current; }
    // The file where the program's browser (xdg-open on its path, see
    // programEnvironment) writes each web address the program opens, one a line;
    // other addresses go on to the desktop's xdg-open.
    QString browserLog() const;
    // Moves the program's window to `place` (its top left and its size).
    void placeProgramWindow(const QRect& place);
    // Starts the program again with `args`, as a second start from a terminal or a
    // browser would, and waits up to `timeoutMs` for that start to end; false with
    // `error` set when it does not end well.
    bool startAgainWith(const QStringList& args, QString* error, int timeoutMs = 30000);
    // The desktop's clipboard as text (xclip), or empty.
    QString clipboard();

    // Starts the program with a private home folder; false when it does not start.
    bool startProgram(QString* error);
    // Registers the build's desktop entry in the private home as scripts/run.sh does
    // (the user's applications folder, then update-desktop-database) and opens
    // `link` with xdg-open, as a browser or another program hands a link to the
    // desktop. False with `error` set when either step fails.
    bool openLink(const QString& link, QString* error);
    // Ends the program at once (SIGKILL), as a crash or a power cut would.
    void killProgram();
    // Sends SIGTERM, as log-out and shut-down do, and waits up to `timeoutMs` for
    // the program to end; the milliseconds it took and its exit code, or none
    // when it still runs.
    std::optional<std::pair<qint64, int>> terminateProgram(int timeoutMs);
    bool programRunning() const;
    QString programOutput();

    // One word the screen shows, with its box in screen pixels.
    struct Word {
        QString text;
        QRect box;
        int line = 0;  // words of one text line share this
    };
    // Reads the program's window now (the whole screen when it shows none).
    std::vector<Word> readScreen();
    // Reads `area` of the screen now, in one picture: words of several programs'
    // windows read at one moment.
    std::vector<Word> readArea(const QRect& area);
    // The colours of `area` of the screen now, row by row, three bytes (red, green,
    // blue) a pixel; empty when the screen could not be taken.
    struct Pixels {
        int width = 0;
        int height = 0;
        QByteArray rgb;
    };
    Pixels grab(const QRect& area);
    // The box of `phrase` (words in order on one line, matched case-sensitively,
    // punctuation at a word's ends ignored), or none. Of the two readings of the
    // screen, the second is made only when the first does not show the phrase.
    std::optional<QRect> find(const QString& phrase);
    // Every place the screen shows `phrase` (each of the two readings of the screen
    // may find the same place).
    std::vector<QRect> findAll(const QString& phrase);
    // Waits until the screen shows `phrase`; false after `timeoutMs`.
    std::optional<QRect> waitFor(const QString& phrase, int timeoutMs = 20000);
    // Waits until the screen no longer shows `phrase`; false after `timeoutMs`.
    bool waitGone(const QString& phrase, int timeoutMs = 20000);
    // The screen's words, for failure messages.
    QString screenText();

    void click(QPoint at);
    // The program's window on the screen (its client area), or an empty rectangle.
    QRect programWindow();
    // Closes the program's window the way its title bar's close button does (the
    // window manager's close, here its Alt+F4).
    void closeProgramWindow();
    // Brings the program's window forward the way a task bar entry does.
    void activateProgramWindow();
    // The window manager's states of the program's window (_NET_WM_STATE and
    // WM_STATE as xprop prints them), whether shown or not.
    QString programWindowStates();
    // Waits for `phrase`, then clicks its middle; false when it never shows.
    bool clickText(const QString& phrase, int timeoutMs = 20000);
    // Presses at `at`, holds for `ms`, releases.
    void hold(QPoint at, int ms);
    // Turns the mouse wheel `clicks` notches down over `at`.
    void scrollDown(QPoint at, int clicks);
    void type(const QString& text);
    void key(const QString& combo);
    // Saves a screenshot (for a failing step).
    void saveScreenshot(const QString& file);

private:
    bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
             int timeoutMs = 30000);
    QProcessEnvironment programEnvironment() const;
    bool startNotificationDaemon(QString* error);
    // `args` for xdotool that find the program's shown window.
    QStringList programWindowSearch(bool onlyVisible) const;
    // What readScreen reads: the program's window with a margin, or the screen.
    QRect screenArea();
    // Takes a picture of the screen; the part of `area` on the screen, which
    // readPicture reads, or an empty rectangle when no picture was taken.
    QRect takePicture(const QRect& area);
    // The words of one reading (0 or 1 of kReadings) of `window` of the picture.
    std::vector<Word> readPicture(const QRect& window, int pass);
    // Where `words` show `phrase`.
    static std::vector<QRect> placesOf(const QString& phrase, const std::vector<Word>& words);
    static constexpr int kReadings = 2;
    static constexpr const char* kPicture = "raw.png";

    struct Program {
        QString binary;
        QProcessEnvironment environment;  // added to the program's own
        QProcess process;
        QTemporaryDir home;
    };
    Program& program() { return *m_programs[static_cast<size_t>(m_current)]; }
    const Program& program() const { return *m_programs[static_cast<size_t>(m_current)]; }

    PrivateXServer m_x;
    QProcess m_bus;
    QProcess m_daemon;
    QString m_busAddress;
    QTemporaryDir m_scratch;
    std::vector<std::unique_ptr<Program>> m_programs;
    int m_current = 0;
};
