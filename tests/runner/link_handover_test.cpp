/*
 * Plays the first running instance inside the test process and lets later starts reach it over a
 * local socket. The later start is in turn the real program, a second SingleInstance in this
 * process, and a raw socket that breaks the line limit. Since the first instance answers from this
 * thread's event loop, the tests keep turning the loop while they wait, then read what Requests
 * has collected.
 */
#include "single_instance.h"
#include "support/hang_guard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

// The first instance of the program, as this test process, and later starts handing
// their links over to it through the single-instance socket.
namespace {

constexpr char kKey[] = "Harrowdene.Quillmere.Instance";

// Turns the event loop until `done` holds, or the wait is called hung.
bool spinUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < quill::testsupport::kHangMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition met during the last turn still counts.
    return done();
}

class LinkHandover : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_runtime.isValid());
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        // Must be set before the instance is created and acquired, so that its socket lies in the
        // temporary folder and the test does not meet a running copy of the program.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        m_first = std::make_unique<SingleInstance>(QString::fromLatin1(kKey));
        ASSERT_TRUE(m_first->acquire());
    }
    void TearDown() override {
        // The instance goes first, while its folder and the changed variable are still in place.
        m_first.reset();
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }
    QString socketPath() const {
        return QDir(m_runtime.path()).filePath(QString::fromLatin1(kKey) + ".sock");
    }

    QTemporaryDir m_runtime;
    QByteArray m_oldRuntime;
    std::unique_ptr<SingleInstance> m_first;
};

// What the first instance was asked, in order.
struct Requests {
    // The connections hold `this`, so the object must stay where it is while signals can arrive.
    // Requests made before it was built are not counted.
    explicit Requests(SingleInstance& instance) {
        QObject::connect(&instance, &SingleInstance::linkRequested, &instance,
                         [this](const QString& link) { links.push_back(link); });
        QObject::connect(&instance, &SingleInstance::showRequested, &instance, [this] { ++shows; });
    }
    QStringList links;
    int shows = 0;
};

}  // namespace

TEST_F(LinkHandover, ALinkGivenToASecondStartReachesTheFirst) {
    Requests asked(*m_first);
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(QUILL_PROGRAM),
                 {QStringLiteral("quillmere://run"), QStringLiteral("--at-login"),
                  QStringLiteral("https://site.test/p#U0pMSlYCAA")});
    // The second start waits on this process's answers, so the loop turns meanwhile.
    ASSERT_TRUE(spinUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // The show request follows the links, so once it has arrived both links must be there. Three
    // arguments give two links, because --at-login is an option.
    ASSERT_TRUE(spinUntil([&] { return asked.shows == 1; }));
    ASSERT_EQ(asked.links.size(), 2) << asked.links.join(' ').left(200).toStdString();
    EXPECT_EQ(asked.links[0], QStringLiteral("quillmere://run"));
    EXPECT_EQ(asked.links[1], QStringLiteral("https://site.test/p#U0pMSlYCAA"));
}

TEST_F(LinkHandover, TheOtherStartSendsEachLinkOnItsOwnLineAndSkipsWhatCannotBeOne) {
    Requests asked(*m_first);
    SingleInstance later(QString::fromLatin1(kKey));
    // Sent before this process reads anything: the socket holds the lines meanwhile.
    EXPECT_TRUE(later.askOtherToShow({QStringLiteral("quillmere://focus-setup"),
                                      QStringLiteral("two\nlines"),
                                      QString(SingleInstance::kMaxLink + 1, QLatin1Char('a')),
                                      QStringLiteral("quillmere://start?name=Ọ̀sán")}));
    ASSERT_TRUE(spinUntil([&] { return asked.shows == 1; }));
    ASSERT_EQ(asked.links.size(), 2) << asked.links.join(' ').left(200).toStdString();
    EXPECT_EQ(asked.links[0], QStringLiteral("quillmere://focus-setup"));
    EXPECT_EQ(asked.links[1], QStringLiteral("quillmere://start?name=Ọ̀sán"));
}

TEST_F(LinkHandover, ALineLongerThanTheBoundEndsTheConnection) {
    Requests asked(*m_first);
    QLocalSocket peer;
    peer.connectToServer(socketPath());
    ASSERT_TRUE(peer.waitForConnected(2000));
    peer.write("hello\n");
    peer.write("link " + QByteArray(SingleInstance::kMaxLink + 10, 'a') + "\nshow\n");
    // Both ends live in this thread, so the loop must turn between writes for the instance to
    // read. It also stops when a wait fails, as it does once the other side has closed.
    while (peer.bytesToWrite() > 0 && peer.waitForBytesWritten(100)) {
        QCoreApplication::processEvents();
    }
    // The test never closes the socket, so the disconnection has to come from the instance. The
    // "show" behind the long line must then go unheard.
    EXPECT_TRUE(spinUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_TRUE(asked.links.isEmpty());
    EXPECT_EQ(asked.shows, 0);
}
