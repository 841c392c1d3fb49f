/*
 * Shows the calendar feed link and the provider connections, and runs the server actions on them.
 * A watcher reruns rebuild() when the texts, the account, the link or the connections change, and
 * rebuild() replaces the whole frame from the providers' current values. User actions go through
 * act(), which raises m_busy, rebuilds, runs the work and rebuilds again. Connecting spans two
 * visits: connect() stores a pending consent and opens the browser, and a screen later created
 * with a code and state finishes it in finishReturn(). Coroutines can outlive the widget, so they
 * check a QPointer after each wait before touching members.
 */
#include "features/settings/calendar_screen.h"

#include "cloud/account_notifier.h"
#include "features/common/cloud_failure.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/common/signed_out_note.h"
#include "l10n/l10n.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "run/music_link.h"
#include "state/core_providers.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/toast.h"
#include "util/format.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace quill::features::settings {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

QDateTime localOf(double epochSeconds) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(epochSeconds * 1000)));
}

}  // namespace

// The order of the tests decides the line. The browser hint appears only while the connection is
// absent and its provider equals `pending`. For a connected one a known problem wins over the sync
// time, so a connection that synced earlier and was then revoked reads as revoked. A problem with
// another value falls through to the sync lines.
QString connectionStatus(const l10n::AppLocalizations& texts, const cloud::CalendarConnection& c,
                         const std::optional<std::string>& pending) {
    if (!c.connected) {
        return pending && *pending == c.provider ? texts.calendarSyncAllowInBrowser()
                                                 : texts.calendarSyncNotConnected();
    }
    if (c.problem == std::optional<std::string>("revoked")) return texts.calendarSyncRevoked();
    if (c.problem == std::optional<std::string>("failed")) return texts.calendarSyncFailed();
    // Connected, but no sync has finished yet.
    if (!c.syncedAt) return texts.calendarSyncAdding();
    return texts.calendarSyncSynced(util::fmtTimeOfDay(*c.syncedAt));
}

CalendarScreen::CalendarScreen(platform::ProviderContainer& container,
                               common::Navigation navigation, std::optional<QString> code,
                               std::optional<QString> state, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_navigation(std::move(navigation)),
      m_code(std::move(code)),
      m_state(std::move(state)) {
    m_root = ui::columnLayout(this);
    // Back from the browser: the connections may have changed there.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                     [this](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive)
                             m_container.invalidate(cloud::calendarConnectionsProvider);
                     });
    // The link and the connections are watched only to be told of changes; rebuild() reads their
    // values itself. m_texts has to be set before that call, because rebuild() dereferences it.
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        m_signedIn = ref.watch(cloud::accountProvider).has_value();
        ref.watch(cloud::calendarLinkProvider);
        ref.watch(cloud::calendarConnectionsProvider);
        common::guarded(this, [this] { rebuild(); });
    });
}

CalendarScreen::~CalendarScreen() {
    // Stopped while the whole object still exists, since the callback captures `this` and calls
    // rebuild().
    m_watch.reset();
}

void CalendarScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again; the flag keeps the same code from
    // being handled twice.
    if (m_opened) return;
    m_opened = true;
    // After the first frame: a return from a consent page, once.
    if (m_code || m_state) {
        // One value alone is enough to get here, so an incomplete return is also answered by
        // finishReturn().
        QPointer<CalendarScreen> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) common::launch(self, self->finishReturn());
        });
    }
}

QCoro::Task<> CalendarScreen::finishReturn() {
    // Only a connection this program started (in this run or before a restart),
    // returning with the state it kept and in time; any other return (a link from
    // elsewhere, a stale or forged state, one value missing) sends nothing and says
    // that the calendar is not connected.
    QPointer<CalendarScreen> self(this);
    // The work below captures this pointer instead of the screen, so it can refresh the
    // connections even if the screen has closed during the call.
    platform::ProviderContainer* container = &m_container;
    const auto db = container->read(state::databaseProvider);
    const double now = container->read(state::clockProvider)();
    std::optional<cloud::PendingConsent> kept;
    try {
        kept = co_await cloud::keptConsent(db);
    } catch (...) {
        // An unreadable store matches nothing.
    }
    if (!self) co_return;
    // The dereferences further down rest on this test: m_code is checked here, and consentMatches
    // has to refuse an absent m_state.
    const bool matches = m_code && cloud::consentMatches(kept, m_state, now);
    // A kept connection is used once, and one started too long ago waits for
    // nothing any more; a return that does not match leaves a current one kept.
    if (matches || (kept && std::abs(now - kept->startedAt) > cloud::kConsentMaxAge)) {
        // Cleared before the code is sent, so a finish that then fails needs a new start from
        // connect(). The absolute difference also drops an entry whose start lies too far in the
        // future, as after the clock was set back.
        try {
            std::optional<cloud::PendingConsent> none;
            co_await cloud::keepConsent(db, std::move(none));
        } catch (...) {
            // Kept on: it matches nothing once it is too old.
        }
        if (!self) co_return;
    }
    if (!matches) {
        ui::showErrorToast(this, container->read(l10n::textsProvider)->calendarSyncNotConnected());
        co_return;
    }
    const cloud::CalendarApi api = container->read(cloud::calendarApiProvider);
    // Copied out of the members, which go away with the screen while the request may still be
    // running.
    const QString code = *m_code;
    const QString state = *m_state;
    std::function<QCoro::Task<>()> work = [api, code, state, container]() -> QCoro::Task<> {
        co_await api.finish(code, state);
        container->invalidate(cloud::calendarConnectionsProvider);
    };
    co_await act(std::move(work));
}

// Returns true when the work did not throw. `work` is taken by value because a coroutine lambda
// keeps its captures in the closure, which must live until the coroutine ends.
QCoro::Task<bool> CalendarScreen::act(std::function<QCoro::Task<>()> work) {
    QPointer<CalendarScreen> self(this);
    platform::ProviderContainer* container = &m_container;
    m_busy = true;
    // Rebuilds with m_busy set, so the buttons and switches lose their actions for as long as the
    // work runs.
    rebuild();
    const platform::Attempt<> done = co_await platform::attempt(std::move(work));
    // Comes before the check of `self`: the container is not part of the screen, so a changed link
    // is refreshed even when the screen is gone.
    if (!done.failure) container->invalidate(cloud::calendarLinkProvider);
    if (!self) co_return !done.failure;
    if (done.failure) {
        const auto texts = container->read(l10n::textsProvider);
        common::showCloudFailure(this, done.failure, *texts, texts->calendarCouldNotReach());
    }
    m_busy = false;
    rebuild();
    co_return !done.failure;
}

// The first link is made with `confirm` false; replacing an existing one passes true and asks
// first.
QCoro::Task<> CalendarScreen::make(bool confirm) {
    QPointer<CalendarScreen> self(this);
    if (confirm) {
        // The shared pointer is copied so that these texts stay alive during the wait, even if a
        // language change replaces m_texts.
        const auto texts = m_texts;
        const bool yes = co_await ui::awaitConfirmSheet(
            this, texts->calendarMakeNew(), texts->calendarKeepLink(),
            texts->calendarMakeNewTitle(), texts->calendarMakeNewBody(), false);
        if (!self || !yes) co_return;
    }
    const cloud::CalendarApi api = m_container.read(cloud::calendarApiProvider);
    // Read after the sheet, so the time sent is that of the user's consent and not of the sheet's
    // opening.
    const QDateTime now = localOf(m_container.read(state::clockProvider)());
    std::function<QCoro::Task<>()> work = [api, now]() -> QCoro::Task<> { co_await api.make(now); };
    co_await act(std::move(work));
}

QCoro::Task<> CalendarScreen::turnOff() {
    QPointer<CalendarScreen> self(this);
    const auto texts = m_texts;
    const bool yes = co_await ui::awaitConfirmSheet(
        this, texts->calendarTurnOff(), texts->calendarKeepLink(), texts->calendarTurnOffTitle(),
        texts->calendarTurnOffBody(), true);
    if (!self || !yes) co_return;
    const cloud::CalendarApi api = m_container.read(cloud::calendarApiProvider);
    std::function<QCoro::Task<>()> work = [api]() -> QCoro::Task<> { co_await api.turnOff(); };
    co_await act(std::move(work));
}

// Only starts a connection; finishReturn() completes it. This member and disconnect() hide
// QObject's functions of the same names inside the class, so signal connections here need the
// QObject:: prefix, as in the constructor.
QCoro::Task<> CalendarScreen::connect(cloud::CalendarConnection connection) {
    QPointer<CalendarScreen> self(this);
    const cloud::CalendarApi api = m_container.read(cloud::calendarApiProvider);
    const QDateTime now = localOf(m_container.read(state::clockProvider)());
    const quill::run::OpenLink open = m_container.read(quill::run::openLinkProvider);
    const auto db = m_container.read(state::databaseProvider);
    // Kept as plain seconds from the same clock that finishReturn() later subtracts it from.
    const double startedAt = m_container.read(state::clockProvider)();
    const std::string provider = connection.provider;
    std::function<QCoro::Task<>()> work = [api, now, open, db, startedAt, provider,
                                           self]() -> QCoro::Task<> {
        const QString address = co_await api.start(provider, now);
        // The server's address is opened only when it is https.
        const QUrl url(address);
        // Stays false both for a refused address and for a browser that did not open; the two end
        // in the same toast. Neither throws, so act() still counts the work as done.
        bool opened = false;
        if (quill::run::isOpenableLink(url)) {
            // Kept before the browser opens, so a quick return finds it.
            std::optional<cloud::PendingConsent> pending = cloud::PendingConsent{
                provider, cloud::consentState(address).value_or(QString()), startedAt};
            // If storing throws, the browser is not opened, since the return could not be matched.
            co_await cloud::keepConsent(db, std::move(pending));
            opened = co_await open(url);
        }
        if (!self) co_return;
        if (opened) {
            // Set before act() rebuilds for the last time, so that rebuild already shows the
            // browser hint in this provider's row.
            self->m_pending = provider;
        } else {
            ui::showErrorToast(self, self->m_texts->calendarSyncCouldNotOpen());
        }
    };
    co_await act(std::move(work));
}

// Unlike make() and turnOff(), a declined sheet needs a rebuild, because the user has already
// moved the switch.
QCoro::Task<> CalendarScreen::disconnect(cloud::CalendarConnection connection) {
    QPointer<CalendarScreen> self(this);
    const auto texts = m_texts;
    const QString name = connection.name();
    const bool yes = co_await ui::awaitConfirmSheet(
        this, texts->calendarSyncDisconnect(), texts->calendarKeepIt(),
        texts->calendarSyncDisconnectQuestion(name), texts->calendarSyncDisconnectSubtitle(name),
        false);
    if (!self) co_return;
    if (!yes) {
        rebuild();  // the switch goes back to what the server says
        co_return;
    }
    const cloud::CalendarApi api = m_container.read(cloud::calendarApiProvider);
    platform::ProviderContainer* container = &m_container;
    const std::string provider = connection.provider;
    // act() refreshes only the link, so the work itself has to invalidate the connections.
    std::function<QCoro::Task<>()> work = [api, container, provider]() -> QCoro::Task<> {
        co_await api.disconnect(provider);
        container->invalidate(cloud::calendarConnectionsProvider);
    };
    co_await act(std::move(work));
}

void CalendarScreen::copyLink(const QString& link) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(link);
    ui::showToast(this, m_texts->calendarCopied(), {}, false, ui::FocusIcons::check);
}

// Builds a new frame and then swaps it for the old one; no widget is updated in place. The link
// section tests signed out, value, error and loading in that order, so the error caption appears
// only when there is no value to show.
void CalendarScreen::rebuild() {
    const auto& texts = m_texts;
    const auto& link = m_container.read(cloud::calendarLinkProvider);
    const auto& connections = m_container.read(cloud::calendarConnectionsProvider);

    QList<QWidget*> children{new ui::KitLabel(texts->calendarIntro(), type::body(), &Palette::ink)};
    const auto caption = [](const QString& text) {
        return new ui::KitLabel(text, type::caption(), &Palette::inkSoft);
    };
    // The link section.
    const bool signedIn = m_signedIn;
    if (!signedIn) {
        children << common::signedOutNote(m_container, m_navigation, texts->togetherSignedOut());
    } else if (const auto* value = link.valueOrNull()) {
        // Two levels of absence: a null `value` means nothing has loaded, while an empty optional
        // behind it means loaded and no link exists.
        if (!*value) {
            children << caption(texts->calendarNoLink());
        } else {
            const QString url = **value;
            auto* group = new ui::ListGroup();
            const quill::run::OpenLink open = m_container.read(quill::run::openLinkProvider);
            for (const auto& [name, address] : cloud::addToCalendar(url)) {
                const QUrl target(address);
                auto* row = new ui::NavRow(
                    ui::FocusIcons::calendar, texts->calendarAddTo(name), std::nullopt,
                    std::nullopt, [this, open, target] {
                        // The lambda captures nothing and takes parameters instead: those are
                        // copied into the coroutine's frame, whereas captures would vanish with
                        // the temporary closure at the first suspension.
                        common::launch(this,
                                       [](quill::run::OpenLink open, QUrl target) -> QCoro::Task<> {
                                           co_await open(target);
                                       }(open, target));
                    });
                group->addRow(row);
            }
            auto* copy = new ui::NavRow(ui::FocusIcons::share, texts->calendarCopy(),
                                        texts->calendarCopyCaption(), std::nullopt,
                                        [this, url] { copyLink(url); });
            group->addRow(copy);
            children << group << caption(texts->calendarWarning());
        }
    } else if (link.hasError()) {
        children << caption(texts->calendarLoadFailed());
    } else {
        // Still loading: an empty block holds some room for the section.
        auto* space = new QWidget();
        space->setFixedHeight(48);
        children << space;
    }

    // The sync section: only connections the server offers or has.
    if (const auto* list = signedIn ? connections.valueOrNull() : nullptr) {
        auto* group = new ui::ListGroup();
        int rows = 0;
        for (const cloud::CalendarConnection& c : *list) {
            // A connection that is no longer offered stays listed while it is connected.
            if (!c.available && !c.connected) continue;
            // With `available` false and working() true the row can still be switched off; with
            // both false a connected row is shown but has no action.
            const bool enabled = !m_busy && (c.available || c.working());
            std::function<void(bool)> onChanged;
            if (enabled) {
                onChanged = [this, c](bool on) {
                    // `c` is captured by value, since the provider's list may be replaced before
                    // the switch is used.
                    common::launch(this, on ? connect(c) : disconnect(c));
                };
            }
            // The switch follows working(), not `connected`, so a connected row that does not work
            // stands off, and turning it on runs connect() again.
            auto* row = new ui::ToggleRow(c.name(), connectionStatus(*texts, c, m_pending),
                                          c.working(), onChanged);
            group->addRow(row);
            ++rows;
        }
        if (rows == 0) {
            // The group has no parent yet, so nothing else would free it; the heading and intro
            // are left out with it.
            delete group;
        } else {
            children << new ui::SectionLabel(texts->calendarSyncTitle())
                     << caption(texts->calendarSyncIntro()) << group;
        }
    }

    // The footer, once the link's state is known.
    QWidget* footer = nullptr;
    // Signed out, loading or failed gives no footer, because the choice between making and
    // replacing a link needs a loaded value.
    if (const auto* value = signedIn ? link.valueOrNull() : nullptr) {
        QList<QWidget*> footerButtons;
        if (!*value) {
            auto* makeButton = new ui::PrimaryButton(
                m_busy ? texts->calendarMaking() : texts->calendarMake(),
                m_busy ? std::function<void()>() : [this] { common::launch(this, make(false)); },
                ui::FocusIcons::calendar);
            footerButtons << makeButton;
        } else {
            auto* again = new ui::SecondaryButton(
                texts->calendarMakeNew(),
                m_busy ? std::function<void()>() : [this] { common::launch(this, make(true)); });
            again->setExpand(true);
            auto* off = new ui::QuietButton(
                texts->calendarTurnOff(),
                m_busy ? std::function<void()>() : [this] { common::launch(this, turnOff()); });
            off->setExpand(true);
            footerButtons << again << off;
        }
        footer = new ui::Footer({ui::column(footerButtons, {.spacing = 8})});
    }

    // Copied so that the back action does not depend on the screen object.
    const common::Navigation navigation = m_navigation;
    auto* frame = new common::ScreenWithFooter(
        new ui::TopBar(texts->calendarTitle(), {}, [navigation] { navigation.back(); }),
        {ui::column(children, {.spacing = 12, .margins = QMargins(20, 8, 20, 24)})}, footer);
    // rebuild() can run inside a click on a button of the old frame, through make() and act(), so
    // that frame must not be destroyed at once. It is hidden because deleteLater() waits for the
    // event loop. On the first build m_frame is null.
    if (m_frame) {
        m_root->removeWidget(m_frame);
        m_frame->hide();
        m_frame->deleteLater();
    }
    m_frame = frame;
    m_root->addWidget(frame);
}

// Opened in the ordinary way, without the two query values, the screen skips finishReturn().
QWidget* calendarScreen(const platform::ScreenContext& ctx) {
    return new CalendarScreen(ctx.container, common::routerNavigation(ctx.router),
                              ctx.match.query(QStringLiteral("code")),
                              ctx.match.query(QStringLiteral("state")));
}

}  // namespace quill::features::settings
