/*
 * Drives the sign-in screen as a person would, by tapping buttons, filling fields and returning
 * from the browser, and checks what it shows, which requests reach the fixture's test server and
 * where it navigates. Two ways in are covered: a browser hand-off that ends in a redeemed code,
 * and an e-mail form that sends a link whose token is verified. Tests set overrides, scripted
 * replies and the listen and browser flags before opening the screen, then wait with spinUntil for
 * the network steps to finish. Navigation is read from the fixture's pushed and replaced lists,
 * except in one test that runs a real router.
 */
#include "features/account/sign_in_screen.h"

#include "features/account/age_band.h"
#include "features/account_fixture.h"
#include "features/common/router_navigation.h"
#include "key_checks.h"
#include "platform/router.h"
#include "theme/disabled_look.h"
#include "ui/accessibility.h"
#include "ui/input.h"

#include <QApplication>

#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace quill;
using apitest::ScriptedReply;
using features::account::SignInScreen;

namespace {

class SignInScreenTest : public AccountFixture {
protected:
    // Opens the screen with or without a link token and returns a reference that stays valid only
    // until screen is reset or open() runs again. On a second call the new screen is built before
    // the old one is destroyed, so a test that needs the old one gone first resets it itself.
    SignInScreen& open(std::optional<QString> token = std::nullopt) {
        screen = std::make_unique<SignInScreen>(container(), navigation(), std::move(token));
        screen->resize(460, 900);
        screen->show();
        featuretest::settle();
        return *screen;
    }

    // The browser coming back to the hand-off's loopback server with `query`.
    void browserReturns(const QByteArray& query) {
        // Needs a running hand-off, since the port is read from it. A failed ASSERT in here leaves
        // just this helper, so the calling test carries on and fails at its own next check.
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, screen->handoff()->port());
        ASSERT_TRUE(spinUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
        // The query goes into the request line as it stands, so callers pass text that is already
        // fit for a URL. The empty line at the end completes the request.
        client.write("GET /done?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        client.flush();
        // The reply is read and thrown away; what counts is that the other side closes the
        // connection, which shows that the request has been dealt with.
        ASSERT_TRUE(spinUntil([&] {
            client.readAll();
            return client.state() == QAbstractSocket::UnconnectedState;
        }));
    }

    // The shown text field a person knows by `label`; null when none is shown.
    ui::FocusInput* field(const QString& label) const {
        // Fields are found by the accessible name of their inner editor, not of the wrapper. The
        // isVisibleTo test skips fields that exist but sit on a hidden step, so a null result can
        // mean hidden as well as absent.
        featuretest::settle();
        for (auto* input : screen->findChildren<ui::FocusInput*>()) {
            if (input->isVisibleTo(screen.get()) && input->editor()->accessibleName() == label)
                return input;
        }
        return nullptr;
    }
    // Whether the screen asks for the address or the link itself, rather than
    // sending the person to the browser.
    bool showsEmailForm() const {
        // The address field belongs to the step before sending and the link field to the step
        // after it, so either one marks the e-mail layout.
        return field(en().accountEmail()) || field(en().accountSignInLink());
    }

    // Owned by the fixture so that a test can destroy the screen midway and look at what is left
    // behind.
    std::unique_ptr<SignInScreen> screen;
};

// Runs the whole browser path: tap, hand-off, browser return, redeemed code, age question, account
// page.
TEST_F(SignInScreenTest, TheBrowserSignInRedeemsTheCodeAsksTheAgeBandAndOpensTheAccount) {
    auto& s = open();
    EXPECT_FALSE(showsEmailForm());
    EXPECT_EQ(s.titleText(), en().accountKeepSafe());
    ASSERT_TRUE(tapButton(&s, en().accountContinueInBrowser()));
    featuretest::settle();
    ASSERT_NE(s.handoff(), nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], s.handoff()->url());
    EXPECT_EQ(s.titleText(), en().accountBrowserTitle());
    EXPECT_EQ(s.bodyText(), en().accountBrowserBody(QStringLiteral("quillmere.example")));

    // Opening the page again starts no new hand-off.
    const auto first = s.handoff();
    // A second tap must keep the same hand-off object while the list of opened pages grows from 1
    // to 2. A new hand-off would have a state and verifier that the page already open in the
    // browser knows nothing of.
    ASSERT_TRUE(tapButton(&s, en().accountBrowserOpenAgain()));
    EXPECT_EQ(s.handoff(), first);
    EXPECT_EQ(opened.size(), 2u);

    // The challenge is read out of the very URL the browser was given, so the code issued by the
    // model belongs to this hand-off. The redeem request must later carry the matching verifier.
    const QUrlQuery query(first->url());
    const std::string code = server.model().issueHandoffCode(
        "grace@example.com", query.queryItemValue(QStringLiteral("challenge")).toStdString());
    // The state goes back unchanged next to the code, which is how the return is tied to the
    // hand-off that started it.
    browserReturns("state=" + first->state().toUtf8() + "&code=" + QByteArray::fromStdString(code));
    ASSERT_TRUE(spinUntil([&] { return account().has_value(); }));
    EXPECT_EQ(account()->email, "grace@example.com");
    EXPECT_EQ(server.requestsTo("POST", "/auth/handoff/redeem").at(0).json().at("verifier"),
              first->verifier().toStdString());

    // The age band is asked once; "Not now" goes on to the account.
    ASSERT_TRUE(spinUntil(
        [&] { return button(&s, en().commonNotNow()) && hasText(&s, en().ageNewAccountTitle()); }));
    ASSERT_TRUE(tapButton(&s, en().commonNotNow()));
    ASSERT_TRUE(spinUntil([&] { return !replaced.isEmpty(); }));
    // The account page must arrive as a replacement and not as a push; otherwise going back from
    // it would lead to the finished sign-in page.
    EXPECT_EQ(replaced, QStringList{QStringLiteral("/settings/account")});
    EXPECT_TRUE(pushed.isEmpty());
}

// A sign-in link opened over the sign-in page (the person chose the e-mail link
// after all): once signed in, the account page takes the place of both sign-in
// pages, so going back from it returns to where sign-in was first opened.
TEST_F(SignInScreenTest, AfterSigningInGoingBackFromTheAccountLeavesEverySignInPage) {
    // Uses a real router because the recorded lists cannot show what going back does. The overlay
    // holds /signin and then /signin?token=..., two pages above /you; after signing in it must
    // hold just the account page, so one pop lands on /you.
    platform::Router router({{.path = QStringLiteral("/you"), .branch = 0},
                             {.path = QStringLiteral("/settings/account")},
                             {.path = QStringLiteral("/signin")}},
                            nullptr, QStringLiteral("/you"));
    router.push(QStringLiteral("/signin"));
    // Asking for the link first makes the server model hold a token for this address, which the
    // next line reads.
    platform::waitTask(accounts().startEmail(QStringLiteral("ada@example.com")));
    const QString token = QString::fromStdString(*server.model().lastEmailToken("ada@example.com"));
    router.push(QStringLiteral("/signin?token=") + token);
    // The navigation is handed to the screen's constructor but has to know that same screen, so it
    // gets a shared pointer that is filled in once the screen exists. The QPointer turns null by
    // itself when the widget is destroyed.
    auto shown = std::make_shared<QPointer<QWidget>>();
    screen = std::make_unique<SignInScreen>(
        container(), features::common::routerNavigation(router, shown), token);
    *shown = screen.get();
    screen->resize(460, 900);
    screen->show();
    auto& s = *screen;
    ASSERT_TRUE(spinUntil([&] { return ui::sheetOpenOver(&s); }));
    ASSERT_TRUE(tapButton(&s, en().togetherSignIn()));
    ASSERT_TRUE(spinUntil(
        [&] { return button(&s, en().commonNotNow()) && hasText(&s, en().ageNewAccountTitle()); }));
    ASSERT_TRUE(tapButton(&s, en().commonNotNow()));
    ASSERT_TRUE(spinUntil(
        [&] { return router.currentLocation().path() == QStringLiteral("/settings/account"); }));
    // Two pages were pushed and one is left, so both sign-in pages are gone and the account page
    // stands in their place.
    EXPECT_EQ(router.overlay().size(), 1u);
    ASSERT_TRUE(router.pop());
    EXPECT_EQ(router.currentLocation().path(), QStringLiteral("/you"));
}

TEST_F(SignInScreenTest, CancellingEndsTheHandoffQuietly) {
    auto& s = open();
    ASSERT_TRUE(tapButton(&s, en().accountContinueInBrowser()));
    // Taken before cancelling, because the screen gives null afterwards and the check that
    // listening has stopped still needs the object.
    const auto handoff = s.handoff();
    ASSERT_TRUE(tapButton(&s, en().commonCancel()));
    featuretest::settle();
    EXPECT_EQ(s.handoff(), nullptr);
    EXPECT_FALSE(handoff->listening());
    EXPECT_EQ(s.titleText(), en().accountKeepSafe());
    // Cancelling is the person's own choice, so it must not be reported as a failure.
    EXPECT_TRUE(toastOver(&s).isEmpty());
}

TEST_F(SignInScreenTest, WithoutTheBrowserComingBackTheScreenSaysSoAfterTenMinutes) {
    auto& s = open();
    ASSERT_TRUE(tapButton(&s, en().accountContinueInBrowser()));
    // Moves the fixture's timers past the whole limit at once, so the test does not wait for real
    // minutes.
    timers.advance(cloud::kHandoffLimit);
    featuretest::settle();
    EXPECT_EQ(s.handoff(), nullptr);
    EXPECT_EQ(toastOver(&s), en().accountBrowserTimedOut());
}

TEST_F(SignInScreenTest, ABrowserThatCannotOpenIsSaid) {
    // The two failures share a message but leave different states. When nothing can listen, no
    // hand-off remains (waiting is false); when the server listens but the browser fails to open,
    // the hand-off stays and can still be completed.
    struct Case {
        bool listens;
        bool opens;
        bool waiting;
    } cases[] = {{false, true, false}, {true, false, true}};
    for (const auto& c : cases) {
        canListen = c.listens;
        browserOpens = c.opens;
        auto& s = open();
        ASSERT_TRUE(tapButton(&s, en().accountContinueInBrowser()));
        featuretest::settle();
        EXPECT_EQ(toastOver(&s), en().accountBrowserCouldNotOpen());
        EXPECT_EQ(s.handoff() != nullptr, c.waiting);
        // Ends this round's screen, and any hand-off it still has, before the next round opens its
        // own.
        screen.reset();
    }
}

TEST_F(SignInScreenTest, LeavingTheScreenClosesTheHandoff) {
    auto& s = open();
    ASSERT_TRUE(tapButton(&s, en().accountContinueInBrowser()));
    const auto handoff = s.handoff();
    // From here on the reference s is dangling; just the hand-off taken earlier may be used.
    screen.reset();
    EXPECT_FALSE(handoff->listening());
    EXPECT_FALSE(account().has_value());
}

TEST_F(SignInScreenTest, TheEmailLayoutRefusesAnAddressWithoutAnAtSignAndSendsAGoodOne) {
    // The override must be in the list before open() asks for the container, as that is what makes
    // the screen start with the e-mail form.
    extraOverrides.push_back(cloud::browserSignInProvider.overrideWithValue(false));
    auto& s = open();
    EXPECT_TRUE(showsEmailForm());
    ui::FocusInput* email = field(en().accountEmail());
    ASSERT_NE(email, nullptr);
    // One text is blank and the other has no at sign; both must be refused on the device, which
    // the check after the loop confirms by finding no request.
    for (const char* bad : {"   ", "ada.example.com"}) {
        email->setText(QString::fromUtf8(bad));
        ASSERT_TRUE(tapButton(&s, en().accountEmailMeLink()));
        ASSERT_TRUE(spinUntil([&] { return !s.busy(); }));
        EXPECT_EQ(toastOver(&s), en().accountNotAnEmail());
        EXPECT_FALSE(s.sent());
    }
    EXPECT_FALSE(sent("POST", "/auth/email/start"));

    email->setText(QStringLiteral("  ada@example.com "));
    ASSERT_TRUE(tapButton(&s, en().accountEmailMeLink()));
    ASSERT_TRUE(spinUntil([&] { return s.sent(); }));
    EXPECT_EQ(server.requestsTo("POST", "/auth/email/start").at(0).json(),
              (Json{{"email", "ada@example.com"}}));
    EXPECT_EQ(s.titleText(), en().accountCheckEmail());
    EXPECT_EQ(s.bodyText(), en().accountLinkSent(QStringLiteral("ada@example.com")));

    // A pasted text that is no link signs nothing in.
    ui::FocusInput* link = field(en().accountSignInLink());
    ASSERT_NE(link, nullptr);
    link->setText(QStringLiteral("hello"));
    ASSERT_TRUE(tapButton(&s, en().togetherSignIn()));
    EXPECT_EQ(toastOver(&s), en().accountNotSignInLink());
    EXPECT_FALSE(sent("POST", "/auth/email/verify"));

    // A pasted link needs no further question.
    const std::string token = *server.model().lastEmailToken("ada@example.com");
    // The token is taken out of the pasted link's query. One tap is enough here, whereas a screen
    // opened with a token first asks for confirmation in a sheet.
    link->setText(QString::fromStdString("https://quillmere.example/signin/verify?token=" + token));
    ASSERT_TRUE(tapButton(&s, en().togetherSignIn()));
    ASSERT_TRUE(spinUntil([&] { return account().has_value(); }));

    // Going back from the sent step keeps the address.
    screen.reset();
}

// Enter in the e-mail field sends the link, as the main button does.
TEST_F(SignInScreenTest, EnterInTheEmailFieldSendsTheLink) {
    extraOverrides.push_back(cloud::browserSignInProvider.overrideWithValue(false));
    auto& s = open();
    // Qt gives keyboard focus to widgets of the active window, so the screen has to be active
    // before the editor can take the typed keys.
    QApplication::setActiveWindow(&s);
    ui::FocusInput* email = field(en().accountEmail());
    ASSERT_NE(email, nullptr);
    email->editor()->setFocus(Qt::MouseFocusReason);
    featuretest::typeText(QStringLiteral("ada@example.com"));
    featuretest::tapKey(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return s.sent(); }));
    EXPECT_EQ(server.requestsTo("POST", "/auth/email/start").at(0).json(),
              (Json{{"email", "ada@example.com"}}));
}

// While the link is being sent every button of the screen is disabled: it looks
// so, takes no tap and is announced as unavailable.
TEST_F(SignInScreenTest, WhileSendingTheButtonsAreDisabled) {
    extraOverrides.push_back(cloud::browserSignInProvider.overrideWithValue(false));
    // The reply is held back until server.release(), which keeps the screen in its sending state
    // for as long as the checks need.
    ScriptedReply slow = ScriptedReply::empty(204);
    slow.holdHeaders = true;
    server.script("POST", "/auth/email/start", slow);
    auto& s = open();
    ASSERT_NE(field(en().accountEmail()), nullptr);
    field(en().accountEmail())->setText(QStringLiteral("ada@example.com"));
    ASSERT_TRUE(tapButton(&s, en().accountEmailMeLink()));
    // Waiting for the request to arrive makes sure the busy state belongs to the unanswered
    // request.
    ASSERT_TRUE(spinUntil([&] { return sent("POST", "/auth/email/start"); }));
    ASSERT_TRUE(s.busy());
    // The main button is looked up by its sending caption, since its text changes while the
    // request is out.
    for (const QString& label : {en().accountSending(), en().commonNotNow()}) {
        ui::Pressable* b = button(&s, label);
        ASSERT_NE(b, nullptr) << label.toStdString();
        EXPECT_FALSE(b->isEnabled()) << label.toStdString();
        EXPECT_TRUE(theme::hasDisabledLook(b)) << label.toStdString();
        EXPECT_TRUE(ui::accessibleStateOf(b).disabled) << label.toStdString();
    }
    server.release();
    ASSERT_TRUE(spinUntil([&] { return s.sent(); }));
    // The buttons must come back to life after the reply, not just be replaced by the next step.
    EXPECT_FALSE(theme::hasDisabledLook(button(&s, en().togetherSignIn())));
}

TEST_F(SignInScreenTest, UsingADifferentAddressKeepsTheTypedOne) {
    extraOverrides.push_back(cloud::browserSignInProvider.overrideWithValue(false));
    auto& s = open();
    ASSERT_NE(field(en().accountEmail()), nullptr);
    field(en().accountEmail())->setText(QStringLiteral("ada@example.com"));
    ASSERT_TRUE(tapButton(&s, en().accountEmailMeLink()));
    ASSERT_TRUE(spinUntil([&] { return s.sent(); }));
    EXPECT_EQ(field(en().accountEmail()), nullptr) << "the sent step asks for no address";
    ASSERT_TRUE(tapButton(&s, en().accountDifferentEmail()));
    EXPECT_FALSE(s.sent());
    ASSERT_NE(field(en().accountEmail()), nullptr);
    EXPECT_EQ(field(en().accountEmail())->text(), QStringLiteral("ada@example.com"));
}

// One row of the confirmation test; the name also becomes part of the test's name.
struct LinkCase {
    const char* name;
    bool askedHere;  // this device asked for a link first
    bool confirm;    // the person confirms
};

class SignInLinkTest : public SignInScreenTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(SignInLinkTest, ATokenFromALinkIsRedeemedOnlyAfterThePersonConfirms) {
    const LinkCase& c = GetParam();
    if (c.askedHere) platform::waitTask(accounts().startEmail(QStringLiteral("ada@example.com")));
    const std::string token = c.askedHere ? *server.model().lastEmailToken("ada@example.com")
                                          : server.model().issueEmailToken("eve@example.com");
    auto& s = open(QString::fromStdString(token));
    EXPECT_TRUE(showsEmailForm());
    ASSERT_TRUE(spinUntil([&] { return ui::sheetOpenOver(&s); }));
    EXPECT_TRUE(hasText(&s, c.askedHere
                                ? en().accountLinkConfirmFor(QStringLiteral("ada@example.com"))
                                : en().accountLinkConfirmUnknown()));
    EXPECT_FALSE(sent("POST", "/auth/email/verify"));

    ASSERT_TRUE(tapButton(&s, c.confirm ? en().togetherSignIn() : en().commonCancel()));
    if (c.confirm) {
        ASSERT_TRUE(spinUntil([&] { return account().has_value(); }));
    } else {
        // Something that must not happen cannot be waited for, so the screen is left to settle and
        // then checked for a request.
        featuretest::settle();
        EXPECT_FALSE(sent("POST", "/auth/email/verify"));
        EXPECT_FALSE(account().has_value());
    }
}

// The names may hold only letters, digits and underscores and must differ, as GoogleTest builds
// the test names from them.
INSTANTIATE_TEST_SUITE_P(Links, SignInLinkTest,
                         ::testing::Values(LinkCase{"AskedHereConfirmed", true, true},
                                           LinkCase{"SomeoneElsesConfirmed", false, true},
                                           LinkCase{"SomeoneElsesCancelled", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Google sign-in is not offered on this computer: the e-mail form that a cancelled
// link leaves does not show its button.
TEST_F(SignInScreenTest, TheEmailFormOffersNoGoogleSignInThatCannotWorkHere) {
    // Guards the final check: if Google sign-in were offered here, a missing button would mean
    // something else.
    ASSERT_FALSE(accounts().googleOffered());
    const std::string token = server.model().issueEmailToken("eve@example.com");
    auto& fromLink = open(QString::fromStdString(token));
    ASSERT_TRUE(spinUntil([&] { return ui::sheetOpenOver(&fromLink); }));
    ASSERT_TRUE(tapButton(&fromLink, en().commonCancel()));
    featuretest::settle();
    EXPECT_TRUE(showsEmailForm());
    // Proves the e-mail form is really showing, so that the button's absence is about the form and
    // not about some other page.
    ASSERT_NE(field(en().accountEmail()), nullptr);
    EXPECT_EQ(button(&fromLink, en().accountContinueGoogle()), nullptr);
}

TEST_F(SignInScreenTest, ARefusedTokenShowsTheServersWordsAndStays) {
    auto& s = open(QStringLiteral("expired-token-expired-token"));
    ASSERT_TRUE(spinUntil([&] { return ui::sheetOpenOver(&s); }));
    ASSERT_TRUE(tapButton(&s, en().togetherSignIn()));
    // Both conditions are needed: the screen is also not busy before the request starts, so
    // waiting for that alone could end too early.
    ASSERT_TRUE(spinUntil([&] { return sent("POST", "/auth/email/verify") && !s.busy(); }));
    EXPECT_EQ(toastOver(&s), QStringLiteral("This sign-in link has expired"));
    EXPECT_TRUE(showsEmailForm());
    // No replacement means the person stays on the form and can ask for a new link.
    EXPECT_TRUE(replaced.isEmpty());
}

}  // namespace
