/*
 * Signs a person in by e-mail link, Google or a hand-off through the browser, all drawn as one
 * page that rebuild() makes afresh from the current state. Actions change that state, chiefly
 * m_sent, m_busy and m_handoff, and a rebuild follows. Each way in supplies a function that
 * obtains an account; signIn() runs it, asks the age band and moves to the account page, while
 * run() around it handles the busy state and failures. The screen can be closed during any wait,
 * so the coroutines hold a QPointer to it and check that before touching members. The two input
 * fields are kept across rebuilds and are deleted by the destructor.
 */
#include "features/account/sign_in_screen.h"

#include "cloud/account_notifier.h"
#include "cloud/account_server.h"
#include "cloud/api_errors.h"
#include "cloud/share.h"
#include "features/account/age_band.h"
#include "features/common/cloud_failure.h"
#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "platform/machine.h"
#include "platform/router.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/input.h"
#include "ui/input_submit.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace quill::features::account {

namespace {

// Longest text the two fields take: an address, or a pasted link.
constexpr int kEmailLength = 320;
constexpr int kLinkLength = 2048;

// A small ring that says something is under way.
class BusyRing : public QWidget {
public:
    explicit BusyRing(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& c = theme::FocusContext::c(this);
        // The inset of 3 leaves an 18 by 18 box in the 24 by 24 widget, so half of the 2.5 wide
        // pen still fits outside the line without being clipped.
        const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
        painter.setPen(QPen(c.line, 2.5));
        painter.drawEllipse(box);
        painter.setPen(QPen(c.ink, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles in sixteenths of a degree, with 0 at three o'clock and negative spans
        // running clockwise. This arc starts at the top and covers 120 degrees, a third of the
        // ring, ending at four o'clock.
        painter.drawArc(box, 90 * 16, -120 * 16);
    }
};

ui::KitLabel* text(const QString& value, const theme::TextStyle& style, ui::ColorRole role) {
    return new ui::KitLabel(value, style, role);
}

}  // namespace

SignInScreen::SignInScreen(platform::ProviderContainer& container, common::Navigation navigation,
                           std::optional<QString> token, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_navigation(std::move(navigation)),
      m_token(std::move(token)) {
    // An empty token counts as none, so a route with "token=" and no value opens the plain screen
    // and asks no question.
    if (m_token && m_token->isEmpty()) m_token.reset();
    // The fields are made before the consumer, because rebuild() uses both of them.
    m_email = new ui::FocusInput({.maxLength = kEmailLength});
    // Enter in the e-mail field sends the link, as the main button does.
    ui::setOnSubmit(m_email, [this] {
        if (!m_sent) send();
    });
    m_link = new ui::FocusInput({.maxLength = kLinkLength});
    m_host = common::hostIn(this);
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        // A screen opened with a token keeps the e-mail layout even where browser sign-in is on
        // offer, since the token belongs to an e-mail link.
        m_browserLayout = ref.watch(cloud::browserSignInProvider) && !m_token;
        m_server = ref.watch(cloud::accountServerProvider);
        rebuild();
    });
    if (m_token) {
        // After the first frame, so the question opens over the screen.
        const QString linkToken = *m_token;
        // With this screen as its context object, the timer does not fire once the screen is
        // destroyed, so the lambda can use `this`.
        QTimer::singleShot(0, this,
                           [this, linkToken] { common::launch(this, fromLink(linkToken)); });
    }
}

SignInScreen::~SignInScreen() {
    // Stopped first, so that no provider change can start a rebuild with fields that are being
    // deleted.
    m_consumer.reset();
    // Closing the hand-off resumes its waiter, which finds the screen gone.
    if (auto handoff = std::exchange(m_handoff, nullptr)) handoff->close();
    // The fields may sit outside any layout between rebuilds.
    delete m_email;
    // Deleting a widget takes it out of its parent, so a field that still sits in a frame is not
    // deleted a second time with that frame.
    delete m_link;
}

QString SignInScreen::titleText() const {
    return m_title ? m_title->text() : QString();
}

QString SignInScreen::bodyText() const {
    return m_body ? m_body->text() : QString();
}

// Draws the page from m_server, m_browserLayout, m_handoff, m_sent and m_busy. It is the one place
// where these become widgets, so code that changes one of them must call this for the change to
// show. It needs m_texts, which the consumer sets before its own call.
void SignInScreen::rebuild() {
    const l10n::AppLocalizations& t = *m_texts;
    // The fields leave the old frame before it goes, so typing and focus survive.
    m_email->setParent(nullptr);
    m_link->setParent(nullptr);
    // A widget without a parent is a window of its own, so the fields stay hidden until a layout
    // has taken them in again.
    m_email->hide();
    m_link->hide();
    common::clearLayout(m_host->layout());
    // The old button goes with the old frame, and the page without a server sets no new main
    // button, so the pointer must not keep its former value.
    m_main = nullptr;

    QList<QWidget*> children;
    if (!m_server) {
        // Nothing here could reach an account: say so, and offer only the way back.
        children.push_back(new ui::HeroIcon(ui::FocusIcons::account));
        m_title = text(t.accountKeepSafe(), theme::FocusType::titleLg(), &theme::Palette::ink);
        m_body = text(t.cloudNoServer(), theme::FocusType::body(), &theme::Palette::inkSoft);
        auto* quiet = new ui::QuietButton(t.commonNotNow(), [this] { m_navigation.back(); });
        quiet->setExpand(true);
        m_quiet = quiet;
        children << m_title << m_body << m_quiet;
        m_host->layout()->addWidget(new common::ScreenWithFooter(
            new ui::TopBar(std::nullopt, {}, [this] { m_navigation.back(); }),
            {common::pageColumn(children, 16)}));
        return;
    }
    // In the browser layout an open hand-off alone separates the waiting page from the first one;
    // there is no further flag to keep in step.
    const bool waiting = m_browserLayout && m_handoff;
    children.push_back(new ui::HeroIcon(waiting ? ui::FocusIcons::web : ui::FocusIcons::account));
    QString title;
    QString body;
    if (m_browserLayout) {
        title = waiting ? t.accountBrowserTitle() : t.accountKeepSafe();
        body = waiting ? t.accountBrowserBody(m_handoff->url().host()) : t.accountSignInIntro();
    } else {
        // The address is read from the field that was sent from, which keeps its text while the
        // link page is showing.
        title = m_sent ? t.accountCheckEmail() : t.accountKeepSafe();
        body = m_sent ? t.accountLinkSent(m_email->text().trimmed()) : t.accountSignInIntro();
    }
    m_title = text(title, theme::FocusType::titleLg(), &theme::Palette::ink);
    m_body = text(body, theme::FocusType::body(), &theme::Palette::inkSoft);
    children.push_back(m_title);
    children.push_back(m_body);

    ui::PrimaryButton* primary = nullptr;
    if (m_browserLayout) {
        if (waiting) {
            // While the browser is still at work m_busy is false and the icon shows. Once the code
            // has arrived, signIn() sets m_busy with the hand-off still in place, and the ring
            // takes over.
            QWidget* lead = m_busy ? static_cast<QWidget*>(new BusyRing())
                                   : new ui::FocusIcon(ui::FocusIcons::web, 24);
            auto* words =
                new ui::TextCol(t.accountBrowserWaiting(), t.accountBrowserWaitingCaption());
            auto* card = new ui::FocusCard();
            auto* row = new QWidget();
            auto* rowLayout = ui::rowLayout(row, 12);
            rowLayout->addWidget(lead, 0, Qt::AlignVCenter);
            rowLayout->addWidget(words, 1);
            card->addChild(row);
            children.push_back(card);
        }
        children.push_back(
            text(t.accountNeverPost(), theme::FocusType::caption(), &theme::Palette::inkSoft));
        if (waiting) {
            auto* again = new ui::SecondaryButton(
                t.accountBrowserOpenAgain(), [this] { openBrowserAgain(); }, ui::FocusIcons::web);
            again->setExpand(true);
            m_main = again;
        } else {
            primary = new ui::PrimaryButton(
                t.accountContinueInBrowser(), [this] { continueInBrowser(); }, ui::FocusIcons::web);
            m_main = primary;
        }
        auto* quiet =
            new ui::QuietButton(waiting ? t.commonCancel() : t.commonNotNow(), [this, waiting] {
                if (waiting) {
                    cancelBrowser();
                } else {
                    m_navigation.back();
                }
            });
        quiet->setExpand(true);
        m_quiet = quiet;
        // Covers cancel too: once the code is being redeemed, neither button can act until run()
        // has finished.
        m_main->setEnabled(!m_busy);
        m_quiet->setEnabled(!m_busy);
        children.push_back(m_main);
        children.push_back(m_quiet);
    } else {
        if (!m_sent) {
            // Offered only where the account layer can sign in with it.
            if (m_container.read(cloud::accountProvider.notifier()).googleOffered()) {
                auto* googleButton =
                    new ui::SecondaryButton(t.accountContinueGoogle(), [this] { google(); });
                googleButton->setBrandLogo(ui::BrandLogos::google);
                googleButton->setExpand(true);
                googleButton->setEnabled(!m_busy);
                children.push_back(googleButton);
            }
            m_email->setParent(nullptr);
            auto* field = new ui::Field(t.accountEmail(), m_email);
            // Undoes the hide() above, and comes after the Field has been given the input, so that
            // the input does not open as a separate window.
            m_email->show();
            children.push_back(field);
        } else {
            auto* field = new ui::Field(t.accountSignInLink(), m_link);
            m_link->show();
            children.push_back(field);
            auto* different =
                new ui::QuietButton(t.accountDifferentEmail(), [this] { differentEmail(); });
            different->setEnabled(!m_busy);
            children.push_back(different);
        }
        children.push_back(
            text(t.accountNeverPost(), theme::FocusType::caption(), &theme::Palette::inkSoft));
        // One button serves both steps. Before the link is sent it reads accountEmailMeLink, or
        // accountSending while busy; afterwards togetherSignIn, or accountSigningIn while busy.
        const QString label = m_sent ? (m_busy ? t.accountSigningIn() : t.togetherSignIn())
                                     : (m_busy ? t.accountSending() : t.accountEmailMeLink());
        primary = new ui::PrimaryButton(label, [this] {
            if (m_sent) {
                verifyPasted();
            } else {
                send();
            }
        });
        primary->setEnabled(!m_busy);
        m_main = primary;
        auto* quiet = new ui::QuietButton(t.commonNotNow(), [this] { m_navigation.back(); });
        quiet->setExpand(true);
        quiet->setEnabled(!m_busy);
        m_quiet = quiet;
        children.push_back(m_main);
        children.push_back(m_quiet);
    }
    // Set on each rebuild because the fields outlive a change of language, unlike the labels
    // around them.
    m_email->setHint(t.accountEmailHint());
    m_link->setHint(t.accountSignInLinkHint());
    m_host->layout()->addWidget(new common::ScreenWithFooter(
        new ui::TopBar(std::nullopt, {}, [this] { m_navigation.back(); }),
        {common::pageColumn(children, 16)}));
}

// A full rebuild, as the enabled state, the button label and the ring are all decided while the
// page is built.
void SignInScreen::setBusy(bool busy) {
    m_busy = busy;
    rebuild();
}

// Wraps an action in the busy state. platform::attempt() hands a failure back as a value, so the
// message is shown here and the page becomes usable again after success and failure alike. Callers
// therefore do not learn from the return whether the action succeeded.
QCoro::Task<> SignInScreen::run(std::function<QCoro::Task<>()> action) {
    QPointer<SignInScreen> self(this);
    // Set before the first wait, so a second press meets the m_busy checks in send(),
    // verifyPasted(), google() and continueInBrowser().
    setBusy(true);
    const platform::Attempt<> done = co_await platform::attempt(std::move(action));
    // The action may have navigated away from this screen, in which case there is no page left to
    // reset.
    if (!self) co_return;
    if (done.failure) {
        common::showCloudFailure(this, done.failure, *m_texts, m_texts->creatorsCouldNotReach());
    }
    setBusy(false);
}

// The common end of all the ways to sign in. An exception from `obtain` leaves the action at once,
// skips the age question and the navigation, and reaches run(), which shows it.
QCoro::Task<> SignInScreen::signIn(std::function<QCoro::Task<cloud::Account>()> obtain) {
    QPointer<SignInScreen> self(this);
    platform::ProviderContainer* container = &m_container;
    std::function<QCoro::Task<>()> action = [self, container, obtain]() -> QCoro::Task<> {
        const cloud::Account account = co_await obtain();
        // Closing the screen at this stage does not undo the sign-in: the account has been
        // obtained, and just the question and the navigation are left out.
        if (!self) co_return;
        co_await askAgeBandOnce(QPointer<QWidget>(self.data()), *container, account);
        if (!self) co_return;
        // Every sign-in page on top goes: a link may have opened one over another.
        self->m_navigation.replaceRepeatedWith(QStringLiteral("/settings/account"));
    };
    co_await run(std::move(action));
}

void SignInScreen::send() {
    if (m_busy) return;
    const QString email = m_email->text().trimmed();
    platform::ProviderContainer* container = &m_container;
    QPointer<SignInScreen> self(this);
    // Fetched now, so that the action needs nothing from the screen in order to report the error.
    const QString notAnEmail = m_texts->accountNotAnEmail();
    std::function<QCoro::Task<>()> action = [self, container, email,
                                             notAnEmail]() -> QCoro::Task<> {
        // Thrown inside the action so that it is shown like a failure from the account layer, and
        // before startEmail(), so no request is made. The test is for an "@" and nothing more:
        // "a@b" passes and "ab" does not.
        if (!email.contains(QLatin1Char('@'))) throw cloud::ApiException(400, notAnEmail);
        co_await container->read(cloud::accountProvider.notifier()).startEmail(email);
        // Reached when startEmail() did not throw. No rebuild is needed here, because run() ends
        // with setBusy(false), which draws the link page.
        if (self) self->m_sent = true;
    };
    common::launch(this, run(std::move(action)));
}

void SignInScreen::verifyPasted() {
    if (m_busy) return;
    // The pasted text is parsed before the busy state begins, so a text that is no sign-in link
    // costs a toast and leaves the field as it was.
    const std::optional<QString> token = cloud::tokenFromSignInLink(m_link->text());
    if (!token) {
        ui::showToast(this, m_texts->accountNotSignInLink(), {}, false, ui::FocusIcons::info);
        return;
    }
    verify(*token);
}

// Pasted links and confirmed followed links both end here, after their own checks.
void SignInScreen::verify(QString token) {
    platform::ProviderContainer* container = &m_container;
    std::function<QCoro::Task<cloud::Account>()> obtain = [container, token] {
        return container->read(cloud::accountProvider.notifier()).verifyEmail(token);
    };
    common::launch(this, signIn(std::move(obtain)));
}

// Opening a link does not sign in by itself: the person has to confirm first. The sheet names the
// address a link was requested for when the account layer knows one, and otherwise shows a text
// for an unknown request.
QCoro::Task<> SignInScreen::fromLink(QString token) {
    QPointer<SignInScreen> self(this);
    // Without an account server the link cannot be redeemed: the screen says so.
    if (!m_server) co_return;
    const auto& requested = m_container.read(cloud::accountProvider.notifier()).linkRequestedFor();
    const QString body = requested ? m_texts->accountLinkConfirmFor(*requested)
                                   : m_texts->accountLinkConfirmUnknown();
    const bool confirmed =
        co_await ui::awaitConfirmSheet(this, m_texts->togetherSignIn(), m_texts->commonCancel(),
                                       m_texts->accountLinkConfirmTitle(), body, !requested);
    // After a refusal the token is not sent, and the person stays on the e-mail page.
    if (!self || !confirmed) co_return;
    verify(token);
}

void SignInScreen::google() {
    if (m_busy) return;
    platform::ProviderContainer* container = &m_container;
    std::function<QCoro::Task<cloud::Account>()> obtain = [container] {
        return container->read(cloud::accountProvider.notifier()).google();
    };
    common::launch(this, signIn(std::move(obtain)));
}

void SignInScreen::setSent(bool sent) {
    m_sent = sent;
    rebuild();
}

void SignInScreen::differentEmail() {
    if (m_busy) return;
    // The e-mail field keeps its text, so the earlier address is there to be corrected rather than
    // typed again.
    m_sent = false;
    rebuild();
}

void SignInScreen::continueInBrowser() {
    // One hand-off at a time: while one is open, the page offers to open its address again or to
    // cancel it.
    if (m_busy || m_handoff) return;
    common::launch(this, browser());
}

// Runs one hand-off from start to end: create the attempt, open its address, wait for the code,
// then redeem it through signIn(). m_handoff names the current attempt and `attempt` the one this
// call started; comparing them after a wait tells whether this call may still act.
QCoro::Task<> SignInScreen::browser() {
    QPointer<SignInScreen> self(this);
    if (auto previous = std::exchange(m_handoff, nullptr)) {
        previous->close();
        rebuild();
    }
    cloud::DesktopSignInPtr attempt;
    try {
        // The provider gives a function, and calling it makes a new attempt. If that throws,
        // m_handoff is still empty and the first page stays.
        attempt = m_container.read(cloud::desktopSignInProvider)();
    } catch (const std::exception&) {
        ui::showErrorToast(this, m_texts->accountBrowserCouldNotOpen());
        co_return;
    }
    // Set before the rebuild, which reads it to choose the waiting page and to show the host of
    // its address.
    m_handoff = attempt;
    rebuild();
    // A browser that does not open does not end the attempt. The wait below goes on, and the
    // waiting page has a button to try the same address again.
    if (!m_container.read(platform::openUrlProvider)(attempt->url())) {
        ui::showErrorToast(this, m_texts->accountBrowserCouldNotOpen());
    }

    QString code;
    bool timedOut = false;
    try {
        code = co_await attempt->code();
    } catch (const cloud::DesktopSignInCancelled&) {
        // Returns without touching the screen, since closing the hand-off in the destructor also
        // resumes this wait.
        co_return;
    } catch (const cloud::DesktopSignInTimedOut&) {
        timedOut = true;
    }
    // Covers a screen that closed and an attempt that was cancelled or replaced during the wait; a
    // late code or timeout must not change the page of another attempt.
    if (!self || self->m_handoff != attempt) co_return;
    if (timedOut) {
        // Cleared before the rebuild, so the page goes back to its first state and a new attempt
        // can be started.
        m_handoff.reset();
        rebuild();
        ui::showErrorToast(this, m_texts->accountBrowserTimedOut());
        co_return;
    }
    // Over the browser, so the person sees the sign-in finish here.
    if (QWidget* top = window()) {
        // raise() does not bring back a minimized window, so it is restored first.
        if (top->isMinimized()) top->showNormal();
        top->raise();
        top->activateWindow();
    }
    platform::ProviderContainer* container = &m_container;
    // The code is redeemed with the verifier of the very attempt that received it, so both are
    // captured together.
    const QString verifier = attempt->verifier();
    std::function<QCoro::Task<cloud::Account>()> obtain = [container, code, verifier] {
        return container->read(cloud::accountProvider.notifier()).redeemHandoff(code, verifier);
    };
    co_await signIn(std::move(obtain));
    // A failed redemption has already been shown by run() and leaves the screen open. Dropping the
    // hand-off then returns the page from waiting to the first step; the comparison spares an
    // attempt started since.
    if (self && self->m_handoff == attempt) {
        self->m_handoff.reset();
        self->rebuild();
    }
}

void SignInScreen::openBrowserAgain() {
    // Opens the address of the attempt already under way, so the wait in browser() goes on and can
    // still receive its code.
    if (!m_handoff) return;
    m_container.read(platform::openUrlProvider)(m_handoff->url());
}

void SignInScreen::cancelBrowser() {
    // The member is emptied before close(), so the wait that close() ends no longer finds its
    // attempt as the current one. With no hand-off open this does nothing.
    if (auto handoff = std::exchange(m_handoff, nullptr)) {
        handoff->close();
        rebuild();
    }
}

QWidget* signInScreen(const platform::ScreenContext& ctx) {
    // The navigation is needed to construct the screen, yet has to refer to that screen. Both
    // share this holder, which is filled once the widget exists; the QPointer in it turns null
    // when the widget is destroyed.
    auto screen = std::make_shared<QPointer<QWidget>>();
    auto* widget = new SignInScreen(ctx.container, common::routerNavigation(ctx.router, screen),
                                    ctx.match.query(QStringLiteral("token")));
    *screen = widget;
    return widget;
}

}  // namespace quill::features::account
