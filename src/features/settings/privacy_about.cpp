/*
 * Builds the privacy page and the about page, and holds the stored actions behind the privacy
 * controls. Each screen fills an empty host from inside a consumer callback, which clears the host
 * and builds the whole page again when a watched value changes. A tap on the switch therefore goes
 * to the settings, and the new value comes back through the rebuild. Deleting runs as one guarded
 * coroutine: ask, delete through the container, then leave for the welcome route if the screen
 * still exists.
 */
#include "features/settings/privacy_about.h"

#include "cloud/sync_notifier.h"
#include "features/assistant/assistant_sheets.h"
#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/screen_actions.h"
#include "features/common/shared_views.h"
#include "features/settings/settings_screen.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "run/followers.h"
#include "run/music_link.h"
#include "run/run_controller.h"
#include "state/core_providers.h"
#include "state/settings_notifier.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/brand.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#ifndef QUILL_SITE_ADDRESS
// A build that defines this must give a string literal, since siteAddress() wraps it in
// QStringLiteral at compile time.
#define QUILL_SITE_ADDRESS ""
#endif
#ifndef QUILL_MAKER_HOME
#define QUILL_MAKER_HOME ""
#endif

namespace quill::features::settings {

namespace {

// Text that can be selected and copied but not followed.
QLabel* selectableText(const QString& text, QWidget* context) {
    // The label has no parent yet, so it cannot find its own theme; `context` is a widget already
    // in the tree and serves only to look up the colour.
    auto* label = new QLabel(text);
    // Plain text keeps characters such as "<" or "&" from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFont(theme::FocusType::body().font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme::FocusContext::c(context).inkSoft);
    label->setPalette(palette);
    return label;
}

}  // namespace

// The privacy screen appends "/privacy" and "/terms" directly, so the address must be defined
// without a trailing slash, or the result holds two in a row.
QString siteAddress() {
    return QStringLiteral(QUILL_SITE_ADDRESS);
}

QString makerHomeAddress() {
    return QStringLiteral(QUILL_MAKER_HOME);
}

QCoro::Task<> setUsageCounts(platform::ProviderContainer* container, bool on) {
    // The change works on a copy of the settings it is handed, so the other fields keep their
    // current values. It is awaited first: when the waiting counts are dropped, the switch is
    // already stored as off.
    co_await container->read(state::settingsProvider.notifier())
        .update([on](const state::AppSettings& s) {
            state::AppSettings next = s;
            next.usageCounts = on;
            return next;
        });
    // Turning counting off also drops what waits to be sent.
    if (!on) co_await container->read(quill::run::usageCountsProvider)->forget();
}

QCoro::Task<> deleteEverything(platform::ProviderContainer* container) {
    // Signed in, this device signs out first: otherwise the next sync would bring
    // the rows back from the server's copy a few seconds after the wipe.
    if (container->read(cloud::syncSignedInProvider)) {
        // Each step in this function is awaited before the next begins, and that is what keeps the
        // order. Starting one without co_await would let it overlap the wipe.
        co_await container->read(cloud::syncProvider.notifier()).signOutHere();
    }
    // The session is ended before the wipe, so none is still running over a database that has just
    // been emptied.
    if (container->read(quill::run::runProvider)) {
        co_await container->read(quill::run::runProvider.notifier()).end();
    }
    auto db = container->read(state::databaseProvider);
    co_await db->wipe();
    // The old settings are ignored and a default-constructed set takes their place, so theme,
    // language and the switches all fall back together. This is the last step, after the wipe.
    co_await container->read(state::settingsProvider.notifier())
        .update([](const state::AppSettings&) { return state::AppSettings{}; });
}

// ---------------------------------------------------------------------------

PrivacyScreen::PrivacyScreen(platform::ProviderContainer& container, std::function<void()> onBack,
                             std::function<void()> goWelcome, QWidget* parent)
    : QWidget(parent), m_container(container), m_goWelcome(std::move(goWelcome)) {
    QWidget* host = common::hostIn(this);
    // `onBack` is captured by value because the callback runs again long after the constructor has
    // returned.
    m_consumer.emplace(container, [this, host, onBack](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        // The select narrows the watch to one field: a change of theme, for instance, does not
        // rebuild this page through this watch, while a change of usageCounts does.
        const bool usage = ref.watch(state::settingsProvider.select(
            [](const state::AppSettingsPtr& s) { return s->usageCounts; }));
        const bool ai = ref.watch(assistant::aiOnProvider);
        // Everything built by the previous run goes here, so a member pointing into the page, such
        // as m_delete, has to be set again in the same run.
        common::clearLayout(host->layout());
        platform::ProviderContainer* c = &m_container;
        auto* text = new ui::KitLabel(texts->settingsPrivacyText(), theme::FocusType::body(),
                                      &theme::Palette::inkSoft);
        // The row does not flip its own value on a tap. It reports the opposite of what it shows,
        // setUsageCounts stores that, and the rebuild shows it.
        auto* usageRow = new ToggleRowPlain(
            texts->settingsSendUsageCounts(), texts->settingsUsageCountsExplained(), usage,
            [this, c](bool on) { common::launch(this, setUsageCounts(c, on)); });
        QList<QWidget*> children = {text};
        // What the assistant sends, said only while it is on for the account.
        if (ai) {
            auto* aiText = new ui::KitLabel(texts->settingsPrivacyAi(), theme::FocusType::body(),
                                            &theme::Palette::inkSoft);
            aiText->setObjectName(QStringLiteral("PrivacyAi"));
            children.push_back(aiText);
        }
        children.push_back(usageRow);
        // The heading only stands over its two addresses; a build without a site has none.
        const QString site = siteAddress();
        if (!site.isEmpty()) {
            children.push_back(new ui::SectionLabel(texts->settingsPolicyHeading()));
            // Both addresses sit in one label on two lines, so a single selection can cover them.
            children.push_back(selectableText(
                site + QStringLiteral("/privacy\n") + site + QStringLiteral("/terms"), this));
        }
        m_delete = new ui::SecondaryButton(
            texts->settingsDeleteEverythingOnPhone(),
            [this] { common::launch(this, confirmAndDelete()); }, ui::FocusIcons::close);
        children.push_back(m_delete);
        host->layout()->addWidget(
            new common::ScreenWithFooter(new ui::TopBar(texts->settingsPrivacy(), {}, onBack),
                                         {common::pageColumn(children, 16)}));
    });
}

PrivacyScreen::~PrivacyScreen() = default;

// Asks, deletes, then navigates. The screen can be destroyed while the coroutine is suspended, so
// `self` is checked after each co_await before a member is touched.
QCoro::Task<> PrivacyScreen::confirmAndDelete() {
    // A second tap while the sheet is open or the deletion is running ends here, so only one run
    // is active per screen.
    if (m_busy) co_return;
    m_busy = true;
    QPointer<PrivacyScreen> self(this);
    // Releases m_busy on every way out: a declined sheet, a finished deletion or an exception. It
    // holds a QPointer because the coroutine may end after the screen is gone, when there is no
    // flag left to reset.
    struct Clear {
        QPointer<PrivacyScreen> s;
        ~Clear() {
            if (s) s->m_busy = false;
        }
    } clear{self};
    const auto texts = m_container.read(l10n::textsProvider);
    // deleteEverything is given the container and not the screen, so its steps do not depend on
    // this widget staying alive.
    platform::ProviderContainer* container = &m_container;
    QString confirm = texts->settingsDeleteEverything();
    QString cancel = texts->settingsKeepIt();
    QString question = texts->settingsDeleteEverythingQuestion();
    QString subtitle = texts->settingsDeleteEverythingSubtitle();
    // Signed in, the wipe signs this device out; the server's copy stays.
    if (m_container.read(cloud::syncSignedInProvider)) {
        // The extra sentence is set off by a blank line, so a signed-in user reads two paragraphs
        // and others read one.
        subtitle += QStringLiteral("\n\n") + texts->settingsDeleteEverythingBackupKept();
    }
    std::optional<QString> body = std::move(subtitle);
    const bool confirmed =
        co_await ui::awaitConfirmSheet(this, confirm, cancel, question, body, true);
    // A screen that vanished while the sheet was open counts as a refusal, even if the answer was
    // yes.
    if (!confirmed || !self) co_return;
    co_await deleteEverything(container);
    // By now the deletion is done; without a screen only the navigation is skipped.
    if (!self) co_return;
    if (m_goWelcome) m_goWelcome();
}

// ---------------------------------------------------------------------------

AboutScreen::AboutScreen(platform::ProviderContainer& container, std::function<void()> onBack,
                         QWidget* parent)
    : QWidget(parent), m_container(container) {
    QWidget* host = common::hostIn(this);
    m_consumer.emplace(container, [this, host, onBack](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        common::clearLayout(host->layout());
        auto* brand = new QWidget();
        auto* brandRow = ui::rowLayout(brand, ui::kStyleSpacing);
        brandRow->addWidget(new ui::BrandLockup(48));
        brandRow->addStretch(1);
        QList<QWidget*> children = {
            brand,
            new ui::KitLabel(texts->settingsVersion(), theme::FocusType::caption(),
                             &theme::Palette::inkSoft),
            new ui::KitLabel(texts->settingsAboutText(), theme::FocusType::body(),
                             &theme::Palette::ink)};
        // This is read and not watched, so a change of the bound function does not rebuild the
        // page by itself. An unbound provider yields an empty function, which tests false.
        if (const auto update = m_container.read(aboutUpdateRowProvider)) {
            // The bound function may also decline by returning null, and then no row is added.
            if (QWidget* row = update(m_container)) children.push_back(row);
        }
        // The old row went with the cleared layout. Resetting the pointer first keeps makerRow()
        // null when no new row is built below.
        m_maker = nullptr;
        const QString home = makerHomeAddress();
        if (!home.isEmpty()) {
            const QUrl url(home);
            platform::ProviderContainer* c = &m_container;
            // Only the host part of the address is shown, without scheme or path; the tap opens
            // the full address.
            m_maker = new ui::ListRow(
                {new ui::HarrowdeneLogo(36), new ui::TextCol(texts->aboutMadeBy(), url.host()),
                 new ui::FocusIcon(ui::FocusIcons::chevron, 20)},
                [this, c, url] {
                    // The lambda captures nothing and takes its values as parameters, because a
                    // coroutine keeps copies of its parameters but not of the lambda's captures.
                    // With captures, the temporary lambda would be gone after the first
                    // suspension.
                    common::launch(this,
                                   [](platform::ProviderContainer* c, QUrl url) -> QCoro::Task<> {
                                       // A browser that cannot be opened shows nothing.
                                       (void)co_await c->read(quill::run::openLinkProvider)(url);
                                   }(c, url));
                });
            // Index 1 is the text column between logo and chevron; it takes the spare width and
            // pushes the chevron to the far edge.
            m_maker->row()->setStretch(1, 1);
            children.push_back(new ui::ListGroup({m_maker}));
        }
        host->layout()->addWidget(
            new common::ScreenWithFooter(new ui::TopBar(texts->settingsAbout(), {}, onBack),
                                         {common::pageColumn(children, 16)}));
    });
}

AboutScreen::~AboutScreen() = default;

QWidget* privacyScreen(const platform::ScreenContext& ctx) {
    // The callbacks keep a pointer to the router and not the `ctx` reference, which need not
    // outlive this call. The router itself must outlive the screen.
    platform::Router* router = &ctx.router;
    return new PrivacyScreen(
        ctx.container, [router] { router->pop(); },
        [router] { router->go(QStringLiteral("/welcome")); });
}

QWidget* aboutScreen(const platform::ScreenContext& ctx) {
    platform::Router* router = &ctx.router;
    return new AboutScreen(ctx.container, [router] { router->pop(); });
}

}  // namespace quill::features::settings
