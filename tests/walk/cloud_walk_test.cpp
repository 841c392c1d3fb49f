// The cloud walk: two copies of the real program (the test-server build), each with
// its own home, on one private desktop, signed into the maker's API as the test
// server's program plays it, read from the screen and driven with the pointer and
// the keyboard, on the real clock.
#include "walk_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

void endWithParent() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// One HTTP/1.1 exchange on 127.0.0.1: the status and the body, or none when nothing
// came back in time. The walk plays the browser and the mailbox with it.
struct HttpReply {
    int status = 0;
    QByteArray head;
    QByteArray body;
};
std::optional<HttpReply> httpExchange(quint16 port, const QByteArray& method,
                                      const QByteArray& target, const QByteArray& json = {}) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000)) return std::nullopt;
    QByteArray request = method + ' ' + target +
                         " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                         "\r\nConnection: close\r\n";
    if (!json.isEmpty()) {
        request +=
            "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size()) +
            "\r\n";
    }
    request += "\r\n" + json;
    socket.write(request);
    if (!socket.waitForBytesWritten(10000)) return std::nullopt;
    QByteArray all;
    QElapsedTimer clock;
    clock.start();
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 20000) {
        socket.waitForReadyRead(200);
        all += socket.readAll();
    }
    all += socket.readAll();
    const qsizetype headEnd = all.indexOf("\r\n\r\n");
    if (headEnd < 0) return std::nullopt;
    HttpReply reply;
    reply.head = all.left(headEnd);
    reply.body = all.mid(headEnd + 4);
    reply.status = reply.head.split(' ').value(1).toInt();
    return reply;
}

constexpr char kEmail[] = "ada@example.com";
// The address of the second person, whom B plays in the room.
constexpr char kOtherEmail[] = "grace@example.com";
constexpr char kSite[] = "https://quillmere.test";

// The pixels of a strong colour (as an emoji's), unlike the greys, the ink and the
// pale grounds of a room's rows.
int vividPixels(const DesktopDriver::Pixels& pixels) {
    int vivid = 0;
    for (qsizetype at = 0; at + 2 < pixels.rgb.size(); at += 3) {
        const int r = static_cast<unsigned char>(pixels.rgb[at]);
        const int g = static_cast<unsigned char>(pixels.rgb[at + 1]);
        const int b = static_cast<unsigned char>(pixels.rgb[at + 2]);
        if (std::max({r, g, b}) - std::min({r, g, b}) > 110) ++vivid;
    }
    return vivid;
}

// The test server of the maker's API as its own program, ended with this object.
class ApiServerProcess {
public:
    ~ApiServerProcess() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Starts it and reads the address it names; false with `error` set.
    bool start(QString* error) {
        m_process.setProgram(QStringLiteral(QUILL_API_TEST_SERVER));
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setChildProcessModifier(endWithParent);
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            *error = m_process.errorString();
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        QByteArray line;
        while (!line.contains('\n')) {
            if (clock.elapsed() > 20000 || m_process.state() == QProcess::NotRunning) {
                *error = QStringLiteral("the test server named no address");
                return false;
            }
            m_process.waitForReadyRead(200);
            line += m_process.readAllStandardOutput();
        }
        m_base = QString::fromUtf8(line.trimmed());
        const QUrl base(m_base);
        m_port = static_cast<quint16>(base.port());
        if (base.host() != QStringLiteral("127.0.0.1") || m_port == 0) {
            *error = QStringLiteral("the test server named ") + m_base;
            return false;
        }
        return true;
    }
    const QString& base() const { return m_base; }

    // The JSON answer to one of its routes, or an empty object.
    QJsonObject post(const QByteArray& path, const QJsonObject& body) const {
        const auto reply =
            httpExchange(m_port, "POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact));
        if (!reply || reply->status != 200) return {};
        return QJsonDocument::fromJson(reply->body).object();
    }

private:
    QProcess m_process;
    QString m_base;
    quint16 m_port = 0;
};

}  // namespace

// Two programs signed into one account against the test server: the browser
// hand-off and the e-mail link, sync both ways, a room between them, a reaction, a
// preset shared as a link, and deleting everything.
TEST_F(Walk, TwoProgramsSignedIntoOneAccountWorkTogether) {
    QElapsedTimer walked;
    walked.start();
    ApiServerProcess server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    QProcessEnvironment served;
    served.insert(QStringLiteral("QUILL_TEST_API_BASE"), server.base());
    served.insert(QStringLiteral("QUILL_TEST_SITE_ADDRESS"), QString::fromLatin1(kSite));
    const int a = desk.addProgram(QStringLiteral(QUILL_SERVED_PROGRAM), served);
    const int b = desk.addProgram(QStringLiteral(QUILL_SERVED_PROGRAM), served);

    // Starts the program in use and takes it through its first run.
    auto firstRun = [&](const QRect& at) -> ::testing::AssertionResult {
        QString failure;
        if (!desk.startProgram(&failure))
            return ::testing::AssertionFailure() << failure.toStdString();
        if (auto shown = shows("intro", QStringLiteral("A session is a score"), 90000); !shown)
            return shown;
        desk.placeProgramWindow(at);
        // Next until the last page offers "Get started" (a tap during a page's slide
        // may be lost, so it is tapped again).
        std::optional<QRect> start;
        for (QElapsedTimer waited; !start;) {
            if (!waited.isValid()) waited.start();
            if (waited.elapsed() > 60000) return failed("intro-start", "no \"Get started\"");
            if ((start = desk.find(QStringLiteral("Get started")))) break;
            if (const auto next = desk.find(QStringLiteral("Next"))) desk.click(next->center());
        }
        desk.click(start->center());
        if (auto shown = shows("welcome", QStringLiteral("Pick a rhythm.")); !shown) return shown;
        if (auto tapped = tap("build-own", QStringLiteral("Build my own")); !tapped) return tapped;
        if (auto shown = shows("permissions", QStringLiteral("Let the timer reach you")); !shown)
            return shown;
        if (auto tapped = tap("permissions-continue", QStringLiteral("Continue")); !tapped)
            return tapped;
        return shows("techniques", QStringLiteral("Techniques"));
    };

    // Builds a preset from the techniques screen in text mode out of `sequence` and
    // saves it as `name`; `length` is a length the editor then shows.
    auto makePreset = [&](const QString& name, const QString& sequence,
                          const QString& length) -> ::testing::AssertionResult {
        if (auto shown = shows("techniques", QStringLiteral("Techniques")); !shown) return shown;
        const QRect window = desk.programWindow();
        desk.scrollDown(window.center(), 40);
        if (auto tapped = tap("techniques-build-own", QStringLiteral("Build my own")); !tapped)
            return tapped;
        // The editor's top bar sits 59 px above its row of add buttons; its actions
        // stand at the window's right edge: save last, text mode before it.
        const auto addPeriod = desk.waitFor(QStringLiteral("Period"));
        if (!addPeriod) return failed("editor", "no editor");
        const int right = window.x() + window.width();
        const int barY = addPeriod->translated(0, -59).center().y();
        desk.click(QPoint(right - 78, barY));
        if (auto shown = shows("text-mode", QStringLiteral("Quick insert")); !shown) return shown;
        const auto field = desk.waitFor(QStringLiteral("Sequence"));
        if (!field) return failed("sequence", "no sequence field");
        desk.click(QPoint(field->center().x() + 200, field->bottom() + 40));
        desk.key(QStringLiteral("ctrl+a"));
        desk.type(sequence);
        if (auto tapped = tap("use-sequence", QStringLiteral("Use this sequence")); !tapped)
            return tapped;
        if (auto blocks = shows("editor-blocks", length); !blocks) return blocks;
        // Saved, it is named on the save screen: its name field stands under "Name".
        desk.click(QPoint(right - 29, barY));
        if (auto shown = shows("save", QStringLiteral("Save as preset")); !shown) return shown;
        const auto label = desk.waitFor(QStringLiteral("Name"));
        if (!label) return failed("name", "no name field");
        desk.click(QPoint(label->left() + 100, label->bottom() + 28));
        desk.key(QStringLiteral("ctrl+a"));
        desk.type(name);
        if (auto tapped = tap("save-preset", QStringLiteral("Save preset")); !tapped) return tapped;
        if (auto shown = shows("preset", name); !shown) return shown;
        return gone("preset-saved", QStringLiteral("Save preset"));
    };

    // Opens a tab from the side rail (its rows stand at fixed places: the reader may
    // take "Focus" from a row of the screen first).
    auto openTab = [&](const char* step, const QString& name) -> ::testing::AssertionResult {
        static const QStringList tabs = {QStringLiteral("Focus"), QStringLiteral("Plan"),
                                         QStringLiteral("Together"), QStringLiteral("Insights"),
                                         QStringLiteral("You")};
        // Just after the other program's window came forward, the window manager may not
        // list this one as shown for a moment.
        QRect window = desk.programWindow();
        for (QElapsedTimer waited; window.isEmpty(); window = desk.programWindow()) {
            if (!waited.isValid()) waited.start();
            if (waited.elapsed() > 10000) return failed(step, "no window");
            QThread::msleep(250);
        }
        desk.click(QPoint(window.left() + 70,
                          window.top() + 77 + 42 * static_cast<int>(tabs.indexOf(name))));
        return ::testing::AssertionSuccess();
    };

    // After a wipe the program starts over at its welcome screen.
    auto firstRunAfterWipe = [&]() -> ::testing::AssertionResult {
        if (auto shown = shows("wiped-welcome", QStringLiteral("Pick a rhythm."), 60000); !shown)
            return shown;
        if (auto tapped = tap("wiped-build-own", QStringLiteral("Build my own")); !tapped)
            return tapped;
        if (auto shown = shows("wiped-permissions", QStringLiteral("Let the timer reach you"));
            !shown)
            return shown;
        if (auto tapped = tap("wiped-continue", QStringLiteral("Continue")); !tapped) return tapped;
        return shows("wiped-techniques", QStringLiteral("Techniques"));
    };

    // Signs the program in use in with the link of a sign-in e-mail to `email`,
    // opened by starting the program again with it (handed to the running program);
    // a new account is asked its age band. Ends on the account screen, which shows
    // `shown` (the address, or the name for rooms once the account has one).
    auto signInByMail = [&](const char* step, const QString& email, bool newAccount,
                            const QString& shown) -> ::testing::AssertionResult {
        const QString token =
            server.post("/walk/mail", {{"email", email}}).value(QStringLiteral("token")).toString();
        if (token.isEmpty()) return failed(step, "the server sent no sign-in mail");
        QString refused;
        if (!desk.startAgainWith(
                {QString::fromLatin1(kSite) + QStringLiteral("/signin/verify#token=") + token},
                &refused))
            return failed(step, refused.toStdString());
        if (auto shown = shows(step, QStringLiteral("Sign in with this link?")); !shown)
            return shown;
        // The sheet's "Sign in" stands on a red button the reader does not read: it is
        // the button above "Cancel".
        const auto cancel = desk.waitFor(QStringLiteral("Cancel"));
        if (!cancel) return failed(step, "no Cancel");
        desk.click(cancel->center() - QPoint(0, 64));
        if (newAccount) {
            if (auto tapped = tap(step, QStringLiteral("18 or over")); !tapped) return tapped;
            if (auto tapped = tap(step, QStringLiteral("Save")); !tapped) return tapped;
        }
        return shows(step, shown);
    };

    desk.use(a);
    ASSERT_TRUE(firstRun(QRect(0, 0, 900, 1040)));

    // A signs in through the browser: the walk reads the address the program opened,
    // signs in on the site (the server hands the site a code for the program's
    // challenge) and brings the browser back to the program's loopback address.
    ASSERT_TRUE(openTab("a-you", QStringLiteral("You")));
    ASSERT_TRUE(tap("a-sign-in", QStringLiteral("Back up")));
    ASSERT_TRUE(tap("a-browser", QStringLiteral("Continue in your browser")));
    QUrl signInPage;
    for (QElapsedTimer waited; signInPage.isEmpty();) {
        if (!waited.isValid()) waited.start();
        ASSERT_LT(waited.elapsed(), 30000)
            << failed("a-browser-opened", "no address opened").message();
        QFile log(desk.browserLog());
        if (log.open(QIODevice::ReadOnly))
            signInPage = QUrl(QString::fromUtf8(log.readLine()).trimmed());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    }
    ASSERT_EQ(signInPage.scheme() + "://" + signInPage.host() + signInPage.path(),
              QString::fromLatin1(kSite) + QStringLiteral("/signin"))
        << signInPage.toString().toStdString();
    const QUrlQuery page(signInPage);
    const QString code =
        server
            .post("/walk/handoff",
                  {{"email", QString::fromLatin1(kEmail)},
                   {"challenge", page.queryItemValue(QStringLiteral("challenge"))}})
            .value(QStringLiteral("code"))
            .toString();
    ASSERT_FALSE(code.isEmpty());
    QUrlQuery back;
    back.addQueryItem(QStringLiteral("state"), page.queryItemValue(QStringLiteral("state")));
    back.addQueryItem(QStringLiteral("code"), code);
    const auto handedBack =
        httpExchange(static_cast<quint16>(page.queryItemValue(QStringLiteral("app")).toInt()),
                     "GET", "/done?" + back.toString(QUrl::FullyEncoded).toUtf8());
    ASSERT_TRUE(handedBack);
    EXPECT_EQ(handedBack->status, 302) << handedBack->head.toStdString();
    // A new account is asked its age band once; rooms need 13 and over.
    ASSERT_TRUE(tap("a-age", QStringLiteral("18 or over")));
    ASSERT_TRUE(tap("a-age-save", QStringLiteral("Save")));
    ASSERT_TRUE(shows("a-signed-in", QString::fromLatin1(kEmail)));
    desk.saveScreenshot(failureShot("cloud-a-signed"));

    // B signs into the same account with the link of a sign-in e-mail, opened by
    // starting the program again with it (handed to the running program).
    desk.use(b);
    ASSERT_TRUE(firstRun(QRect(960, 0, 900, 1040)));
    ASSERT_TRUE(signInByMail("b", QString::fromLatin1(kEmail), false, QString::fromLatin1(kEmail)));
    ASSERT_TRUE(shows("b-backed-up", QStringLiteral("Last backed up")));

    // A preset made on A reaches B after a sync.
    desk.use(a);
    ASSERT_TRUE(shows("a-backed-up", QStringLiteral("Last backed up")));
    ASSERT_TRUE(openTab("a-focus", QStringLiteral("Focus")));
    ASSERT_TRUE(tap("a-techniques", QStringLiteral("Browse techniques")));
    ASSERT_TRUE(makePreset(QStringLiteral("Walk preset"),
                           QStringLiteral("2x (focus 20s, break 10s)"), QStringLiteral("20s")));
    desk.saveScreenshot(failureShot("cloud-a-preset"));
    desk.use(b);
    ASSERT_TRUE(tap("b-sync", QStringLiteral("Sync now")));
    ASSERT_TRUE(openTab("b-focus", QStringLiteral("Focus")));
    ASSERT_TRUE(tap("b-preset", QStringLiteral("Walk preset")));
    ASSERT_TRUE(shows("b-preset-screen", QStringLiteral("2x (focus 20s, break 10s)")));

    // Renamed on B (its editor, saved under a new name), it is renamed on A once A
    // syncs (coming back to A's window syncs it).
    const QRect bWindow = desk.programWindow();
    desk.click(QPoint(bWindow.right() - 125, bWindow.top() + 28));
    ASSERT_TRUE(shows("b-editor", QStringLiteral("Period")));
    // The editor's "This preset" opens a sheet with the name; the sheet closes with
    // Escape, and the top bar's last action saves.
    ASSERT_TRUE(tap("b-this-preset", QStringLiteral("This preset")));
    ASSERT_TRUE(shows("b-name", QStringLiteral("Name")));
    std::optional<QRect> nameLabel;
    for (const QRect& box : desk.findAll(QStringLiteral("Name")))
        if (!nameLabel || box.top() > nameLabel->top()) nameLabel = box;
    ASSERT_TRUE(nameLabel) << failed("b-name-field", "no name field").message();
    desk.click(QPoint(nameLabel->left() + 100, nameLabel->bottom() + 28));
    desk.key(QStringLiteral("ctrl+a"));
    desk.type(QStringLiteral("Shared rhythm"));
    desk.key(QStringLiteral("Escape"));
    ASSERT_TRUE(shows("b-named", QStringLiteral("Shared rhythm")));
    ASSERT_TRUE(shows("b-sheet-closed", QStringLiteral("Tap a block")));
    desk.click(QPoint(bWindow.right() - 29, bWindow.top() + 28));
    ASSERT_TRUE(shows("b-renamed", QStringLiteral("Shared rhythm")));
    // Each time a person comes back to A's window, A syncs; the first return may
    // come before B's change is up.
    for (QElapsedTimer waited;;) {
        if (!waited.isValid()) waited.start();
        desk.use(b);
        desk.activateProgramWindow();
        desk.use(a);
        ASSERT_TRUE(openTab("a-focus-again", QStringLiteral("Focus")));
        if (desk.waitFor(QStringLiteral("Shared rhythm"), 8000)) break;
        ASSERT_LT(waited.elapsed(), 90000)
            << failed("a-renamed", "the rename never reached A").message();
    }

    // A room between them. The maker's API keeps a room's members by account (each
    // member is a person, with one name, one presence and one "you"), so the two
    // programs of one account would be one member: for the room B signs out and into
    // an account of its own, and back into the shared one after it.
    desk.use(b);
    ASSERT_TRUE(openTab("b-you-room", QStringLiteral("You")));
    ASSERT_TRUE(tap("b-account", QStringLiteral("Account and backup")));
    ASSERT_TRUE(tap("b-sign-out", QStringLiteral("Sign out")));
    ASSERT_TRUE(shows("b-signed-out-room", QStringLiteral("Back up and")));
    ASSERT_TRUE(signInByMail("b-other-account", QString::fromLatin1(kOtherEmail), true,
                             QString::fromLatin1(kOtherEmail)));

    // A makes a room open by link (its preset one long focus period, so that the
    // run is still in its first period when both read it) and copies its invitation.
    // The calendar's "Make a room" opens its sheet at once: A, who never gave a name
    // for rooms, is shown by the name the server gives (the start of the address).
    desk.use(a);
    const QRect aRoomWindow = desk.programWindow();
    ASSERT_TRUE(shows("a-presets", QStringLiteral("Your presets")));
    desk.click(QPoint(aRoomWindow.right() - 33, aRoomWindow.top() + 35));
    ASSERT_TRUE(makePreset(QStringLiteral("Room rhythm"), QStringLiteral("focus 24m, break 4m"),
                           QStringLiteral("28 min")));
    ASSERT_TRUE(openTab("a-together", QStringLiteral("Together")));
    ASSERT_TRUE(shows("a-rooms", QStringLiteral("Public")));
    desk.scrollDown(aRoomWindow.center(), 40);
    // Taps the first of `phrases` the screen shows (the reader may run the words of
    // a short button together).
    auto tapEither = [&](const char* step, const QStringList& phrases,
                         int timeoutMs = 30000) -> ::testing::AssertionResult {
        for (QElapsedTimer waited;;) {
            if (!waited.isValid()) waited.start();
            for (const QString& phrase : phrases) {
                if (const auto box = desk.find(phrase)) {
                    desk.click(box->center());
                    return ::testing::AssertionSuccess();
                }
            }
            if (waited.elapsed() > timeoutMs)
                return failed(step, "\"" + phrases.first().toStdString() + "\" never showed");
        }
    };
    ASSERT_TRUE(tapEither("a-make-room", {QStringLiteral("Make a room"), QStringLiteral("Make")}));
    // A sheet's field, a number of px under the middle of a text of the sheet, is
    // tapped and typed into (the reader may miss the field's small label, and its
    // pale text).
    // The first of `anchors` read gives the place.
    auto fill = [&](const char* step, const std::vector<std::pair<QString, int>>& anchors,
                    const QString& text) -> ::testing::AssertionResult {
        for (QElapsedTimer waited;;) {
            if (!waited.isValid()) waited.start();
            for (const auto& [anchor, below] : anchors) {
                // The sheet slides in: its field is tapped once the text stands still.
                const auto at = desk.find(anchor);
                if (!at || desk.find(anchor) != at) continue;
                desk.click(QPoint(at->left() + 150, at->center().y() + below));
                desk.type(text);
                return ::testing::AssertionSuccess();
            }
            if (waited.elapsed() > 30000) return failed(step, "no sheet");
        }
    };
    ASSERT_TRUE(fill("a-room-name",
                     {{QStringLiteral("Room name"), 41},
                      {QStringLiteral("Room rhythm"), -81},
                      {QStringLiteral("Other time"), -157}},
                     QStringLiteral("Walk room")));
    EXPECT_FALSE(desk.find(QStringLiteral("Before you use rooms")))
        << failed("a-no-gate", "the readiness check came before the sheet").message();
    // The sheet's pills, read or else found from its button (the reader may miss
    // a pill's small text).
    auto tapPill = [&](const char* step, const QString& pill,
                       QPoint fromButton) -> ::testing::AssertionResult {
        for (QElapsedTimer waited;;) {
            if (!waited.isValid()) waited.start();
            if (const auto box = desk.find(pill)) {
                desk.click(box->center());
                return ::testing::AssertionSuccess();
            }
            if (const auto button = desk.find(QStringLiteral("Make the room"))) {
                desk.click(button->center() + fromButton);
                return ::testing::AssertionSuccess();
            }
            if (waited.elapsed() > 30000) return failed(step, "no make-room sheet");
        }
    };
    ASSERT_TRUE(tapPill("a-room-preset", QStringLiteral("Room rhythm"), QPoint(-243, -215)));
    ASSERT_TRUE(tapPill("a-only-link", QStringLiteral("Only with the link"), QPoint(-139, -62)));
    ASSERT_TRUE(tapEither("a-make-the-room",
                          {QStringLiteral("Make the room"), QStringLiteral("Make the")}));
    ASSERT_TRUE(shows("a-room", QStringLiteral("Study room")));
    desk.saveScreenshot(failureShot("cloud-a-room"));
    // The top bar's one action invites; its sheet copies the room's link.
    desk.click(QPoint(aRoomWindow.right() - 29, aRoomWindow.top() + 28));
    ASSERT_TRUE(shows("a-invite", QStringLiteral("Invite to")));
    for (QElapsedTimer waited;;) {
        if (!waited.isValid()) waited.start();
        if (!desk.find(QStringLiteral("Invite to"))) break;
        ASSERT_LT(waited.elapsed(), 30000)
            << failed("a-copy-invite", "the invitation was not copied").message();
        // The button is the lowest "the link" (the sheet's text names it too).
        std::optional<QRect> copy;
        for (const QRect& box : desk.findAll(QStringLiteral("the link")))
            if (!copy || box.top() > copy->top()) copy = box;
        if (copy) desk.click(copy->center());
        desk.waitGone(QStringLiteral("Invite to"), 3000);
    }
    const QString invitation = desk.clipboard();
    ASSERT_TRUE(invitation.startsWith(QString::fromLatin1(kSite) + QStringLiteral("/r#")))
        << invitation.toStdString();

    // B opens the invitation (a link of the site: the browser hands it to the
    // program, here by starting it again with it), passes the gate and joins.
    desk.use(b);
    ASSERT_TRUE(desk.startAgainWith({invitation}, &error)) << error.toStdString();
    ASSERT_TRUE(shows("b-invited", QStringLiteral("You are invited to a study room")));
    ASSERT_TRUE(tapEither("b-join", {QStringLiteral("Join the room"), QStringLiteral("Join the")}));
    ASSERT_TRUE(shows("b-about-you", QStringLiteral("Before you use rooms")));
    ASSERT_TRUE(
        fill("b-name-in-rooms",
             {{QStringLiteral("Before you use rooms"), 100}, {QStringLiteral("Continue"), -102}},
             QStringLiteral("Grace")));
    ASSERT_TRUE(tap("b-about-you-continue", QStringLiteral("Continue")));
    ASSERT_TRUE(gone("b-about-you-saved", QStringLiteral("Before you use rooms")));
    ASSERT_TRUE(shows("b-in-room", QStringLiteral("Grace (you)")));
    ASSERT_TRUE(shows("b-sees-a", QStringLiteral("ada")));
    // A learns of B at its next check-in with the room.
    desk.use(a);
    ASSERT_TRUE(shows("a-in-room", QStringLiteral("ada (you)")));
    ASSERT_TRUE(shows("a-sees-b", QStringLiteral("Grace"), 60000));
    desk.saveScreenshot(failureShot("cloud-room-members"));

    // "Start for everyone" on A runs the room's session there; B sees the room live at
    // its next check-in and joins the session; both count down the same.
    // The run screen: its end control (its small label reads whole or in part) and a
    // count-down in the room's first period.
    auto runs = [&](const char* step) -> ::testing::AssertionResult {
        for (QElapsedTimer waited;;) {
            if (!waited.isValid()) waited.start();
            if (waited.elapsed() > 60000) return failed(step, "no run screen");
            bool end = false;
            for (const char* label : {"Hold to end", "Hold", "to end"})
                end = end || desk.find(QLatin1String(label));
            const auto left = end ? countdown() : std::nullopt;
            if (left && *left > 60) return ::testing::AssertionSuccess();
        }
    };
    ASSERT_TRUE(tapEither("a-start-everyone",
                          {QStringLiteral("Start for everyone"), QStringLiteral("for everyone")}));
    ASSERT_TRUE(runs("a-room-run"));
    desk.use(b);
    ASSERT_TRUE(tapEither("b-join-session",
                          {QStringLiteral("Join the session"), QStringLiteral("the session")},
                          60000));
    ASSERT_TRUE(runs("b-room-run"));
    {
        // Both windows read from one picture of the screen, three pictures in all, as
        // the text reader can mistake one digit in a single reading (a 3 for a 5 is two
        // minutes); the middle of the three differences stands.
        const QRect bRoomWindow = desk.programWindow();
        std::vector<int> apart;
        std::string readings;
        for (int tries = 0; tries < 8 && apart.size() < 3; ++tries) {
            const auto words = desk.readArea(aRoomWindow.united(bRoomWindow));
            const std::optional<int> onA = countdownIn(words, aRoomWindow);
            const std::optional<int> onB = countdownIn(words, bRoomWindow);
            if (!onA || !onB) continue;
            apart.push_back(std::abs(*onA - *onB));
            readings += " A " + std::to_string(*onA) + " s, B " + std::to_string(*onB) + " s;";
        }
        ASSERT_EQ(apart.size(), 3u)
            << failed("room-countdowns", "a count-down was not read").message() << readings;
        std::sort(apart.begin(), apart.end());
        EXPECT_LE(apart[1], 2) << readings;
        desk.saveScreenshot(failureShot("cloud-room-run"));
    }

    // Back in the room on both (the run screen's back leads to the presets, so each
    // opens the invitation again), a reaction sent on B floats on B's row on A once A
    // checks in: an emoji, seen as strong colour beside B's name that was not there
    // before.
    auto backToRoom = [&](const char* step) -> ::testing::AssertionResult {
        QString refused;
        if (!desk.startAgainWith({invitation}, &refused))
            return failed(step, refused.toStdString());
        return shows(step, QStringLiteral("the timer"));
    };
    ASSERT_TRUE(backToRoom("b-back-to-room"));
    desk.use(a);
    ASSERT_TRUE(backToRoom("a-back-to-room"));
    std::optional<QRect> bRow;
    for (const QRect& box : desk.findAll(QStringLiteral("Grace")))
        if (!bRow || box.top() > bRow->top()) bRow = box;
    ASSERT_TRUE(bRow) << failed("a-b-row", "no row of B").message();
    const QRect beside(bRow->left() + 100, bRow->top() - 14,
                       aRoomWindow.right() - 10 - (bRow->left() + 100), bRow->height() + 44);
    const int before = vividPixels(desk.grab(beside));
    desk.use(b);
    const auto report = desk.waitFor(QStringLiteral("Report"));
    ASSERT_TRUE(report) << failed("b-report", "no reactions").message();
    const auto own = desk.waitFor(QStringLiteral("Grace (you)"));
    ASSERT_TRUE(own) << failed("b-own-row", "no own row").message();
    const QRect ownBeside(own->left() + 100, own->top() - 14,
                          bWindow.right() - 10 - (own->left() + 100), own->height() + 44);
    const int ownBefore = vividPixels(desk.grab(ownBeside));
    // The reactions stand in a row of 48 px buttons above the row of "Report", the
    // wave first; the sender's own row shows it at once.
    desk.click(QPoint(report->left() - 12, report->center().y() - 56));
    bool sent = false;
    QElapsedTimer sending;
    sending.start();
    while (!sent && sending.elapsed() < 8000)
        sent = vividPixels(desk.grab(ownBeside)) > ownBefore + 80;
    desk.saveScreenshot(failureShot("cloud-room-reacted"));
    ASSERT_TRUE(sent) << failed("b-react", "the reaction did not float on B").message();
    desk.use(a);
    bool floated = false;
    for (QElapsedTimer waited; !floated;) {
        if (!waited.isValid()) waited.start();
        if (waited.elapsed() > 50000) break;
        floated = vividPixels(desk.grab(beside)) > before + 80;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    desk.saveScreenshot(failureShot("cloud-room-reaction"));
    ASSERT_TRUE(floated) << failed("a-reaction", "no reaction floated beside B").message();

    // Both end their runs (held end control, then done), and B comes back to the
    // shared account.
    auto endRun = [&](const char* step) -> ::testing::AssertionResult {
        if (auto tapped = tap(step, QStringLiteral("the timer")); !tapped) return tapped;
        std::optional<QRect> end;
        for (QElapsedTimer waited; !end;) {
            if (!waited.isValid()) waited.start();
            if (waited.elapsed() > 30000) return failed(step, "no end control");
            for (const char* label : {"Hold to end", "Hold", "to end"})
                if ((end = desk.find(QLatin1String(label)))) break;
        }
        desk.hold(QPoint(end->center().x(), end->center().y() - 10), 2500);
        if (auto shown = shows(step, QStringLiteral("Ended early")); !shown) return shown;
        return tap(step, QStringLiteral("Done"));
    };
    ASSERT_TRUE(endRun("a-end-run"));
    desk.use(b);
    ASSERT_TRUE(endRun("b-end-run"));
    ASSERT_TRUE(openTab("b-you-back", QStringLiteral("You")));
    ASSERT_TRUE(tap("b-account-back", QStringLiteral("Account and backup")));
    ASSERT_TRUE(tap("b-sign-out-back", QStringLiteral("Sign out")));
    ASSERT_TRUE(shows("b-signed-out-back", QStringLiteral("Back up and")));
    ASSERT_TRUE(signInByMail("b-shared-account", QString::fromLatin1(kEmail), false,
                             QString::fromLatin1(kEmail)));
    desk.use(a);
    ASSERT_TRUE(openTab("a-focus-after-room", QStringLiteral("Focus")));

    // A shares the preset as a link (copied from its share sheet); B pastes it on
    // its techniques screen and adds it to its presets.
    ASSERT_TRUE(tap("a-open-preset", QStringLiteral("Shared rhythm")));
    ASSERT_TRUE(shows("a-preset-screen", QStringLiteral("2x (focus 20s, break 10s)")));
    const QRect aWindow = desk.programWindow();
    desk.click(QPoint(aWindow.right() - 77, aWindow.top() + 28));
    // A tap while the sheet still slides in is lost: tapped until the sheet goes.
    ASSERT_TRUE(shows("a-share", QStringLiteral("Copy link")));
    for (QElapsedTimer waited;;) {
        if (!waited.isValid()) waited.start();
        const auto copy = desk.find(QStringLiteral("Copy link"));
        if (!copy) break;
        desk.click(copy->center());
        ASSERT_LT(waited.elapsed(), 30000)
            << failed("a-copy-link", "the link was not copied").message();
        desk.waitGone(QStringLiteral("Copy link"), 3000);
    }
    const QString sharedLink = desk.clipboard();
    ASSERT_TRUE(sharedLink.startsWith(QString::fromLatin1(kSite) + QStringLiteral("/p#")))
        << sharedLink.toStdString();
    desk.use(b);
    ASSERT_TRUE(openTab("b-focus-tab", QStringLiteral("Focus")));
    ASSERT_TRUE(shows("b-presets", QStringLiteral("Your presets")));
    desk.click(QPoint(bWindow.right() - 33, bWindow.top() + 35));
    ASSERT_TRUE(shows("b-techniques", QStringLiteral("Techniques")));
    desk.scrollDown(bWindow.center(), 40);
    ASSERT_TRUE(tap("b-paste", QStringLiteral("Have a link?")));
    ASSERT_TRUE(shows("b-shared", QStringLiteral("A preset was shared with you")));
    ASSERT_TRUE(tap("b-add", QStringLiteral("Add to my presets")));
    ASSERT_TRUE(openTab("b-focus-after-add", QStringLiteral("Focus")));
    std::size_t copies = 0;
    for (QElapsedTimer waited; copies < 2;) {
        if (!waited.isValid()) waited.start();
        ASSERT_LT(waited.elapsed(), 30000)
            << failed("b-added", "the shared preset is not in the list").message();
        std::vector<QRect> shown = desk.findAll(QStringLiteral("Shared rhythm"));
        // Each of the two readings may find the same card.
        std::vector<int> rows;
        for (const QRect& box : shown) {
            bool seen = false;
            for (int y : rows) seen = seen || std::abs(y - box.center().y()) < 12;
            if (!seen) rows.push_back(box.center().y());
        }
        copies = rows.size();
    }

    // "Delete everything" on B (You, then Privacy) wipes it and signs it out; the
    // backup stays, and nothing comes back to B, which no longer syncs.
    ASSERT_TRUE(openTab("b-you", QStringLiteral("You")));
    ASSERT_TRUE(tap("b-privacy", QStringLiteral("Privacy")));
    ASSERT_TRUE(tap("b-delete", QStringLiteral("Delete everything")));
    ASSERT_TRUE(shows("b-delete-question", QStringLiteral("Delete everything?")));
    // The sheet's red button (unread) stands above "Keep it".
    const auto keep = desk.waitFor(QStringLiteral("Keep it"));
    ASSERT_TRUE(keep) << failed("b-keep-it", "no Keep it").message();
    desk.click(keep->center() - QPoint(0, 64));
    ASSERT_TRUE(firstRunAfterWipe());
    // Longer than the sync's interval while a session runs, and its delay after a change.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    ASSERT_TRUE(openTab("b-focus-wiped", QStringLiteral("Focus")));
    ASSERT_TRUE(shows("b-empty", QStringLiteral("No presets yet")));
    EXPECT_FALSE(desk.find(QStringLiteral("Shared rhythm")))
        << failed("b-came-back", "a preset came back").message();
    ASSERT_TRUE(openTab("b-you-wiped", QStringLiteral("You")));
    ASSERT_TRUE(shows("b-signed-out", QStringLiteral("Back up and")));
    // A keeps its preset and its account.
    desk.use(a);
    ASSERT_TRUE(openTab("a-focus-end", QStringLiteral("Focus")));
    ASSERT_TRUE(shows("a-kept", QStringLiteral("Shared rhythm")));
    std::printf("the cloud walk took %lld s\n", static_cast<long long>(walked.elapsed() / 1000));
}
