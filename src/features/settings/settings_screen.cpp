/*
 * Builds the settings list and the theme and language pickers, and provides the switch row and
 * theme names they share. The list keeps one outer frame and refills its content when the texts,
 * settings, setup progress, account or server state change. Rows only push a location or store a
 * change; they do not update themselves, because the stored settings flow back through the
 * consumer and new rows are built from them. Which groups appear depends on three things: a
 * signed-in account, an account server and a desktop host.
 */
#include "features/settings/settings_screen.h"

#include "cloud/account_notifier.h"
#include "cloud/account_server.h"
#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/screen_actions.h"
#include "features/common/shared_views.h"
#include "features/onboarding/setup_progress.h"
#include "l10n/l10n.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "run/desktop_host.h"
#include "state/settings_notifier.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/avatar.h"
#include "ui/choice.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quill::features::settings {

namespace {

// The shared way to store a change from this file's rows. Both parameters are taken by value, so
// the coroutine owns the change while it is suspended and the row that started it may be rebuilt
// meanwhile.
QCoro::Task<> storeSettings(platform::ProviderContainer* container,
                            state::SettingsNotifier::Change change) {
    co_await container->read(state::settingsProvider.notifier()).update(std::move(change));
}

}  // namespace

// ---------------------------------------------------------------------------

ToggleRowPlain::ToggleRowPlain(const QString& title, const QString& subtitle, bool value,
                               std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), m_value(value) {
    // A click on the switch is passed on to the row, so both ways of toggling end in the one tap
    // handler below. The switch's own bool is ignored. Without `onChanged` the switch gets an
    // empty function and the row gets no tap, leaving a display of the value. m_row is set a few
    // lines later, before anyone can click.
    m_toggle = new ui::FocusToggle(
        value, onChanged ? [this](bool) { m_row->activate(); } : std::function<void(bool)>{});
    // The row itself is announced as the check box; leaving the inner switch visible too would
    // present the same control twice.
    ui::hideFromAccessibility(m_toggle);
    // The row takes the keyboard for its switch: one Tab stop, one ring.
    m_toggle->setFocusStop(false);
    m_row = new ui::ListRow({new ui::TextCol(title, subtitle), m_toggle});
    // Index 0 is the text column here, as this row has no leading icon; it takes the spare width
    // and keeps the switch at the end.
    m_row->row()->setStretch(0, 1);
    // The row can be tapped but is announced as a check box, so the button flag is taken off.
    m_row->setButtonFlag(false);
    ui::setAccessibleRole(m_row, QAccessible::CheckBox);
    ui::setAccessibleChecked(m_row, value);
    // Title "A" with subtitle "B" is read as "A", a line break, then "B". With an empty subtitle
    // only the title is used, so no stray line break is left at the end.
    m_row->setSemanticLabel(subtitle.isEmpty() ? title : title + QLatin1Char('\n') + subtitle);
    // The handler reports the opposite of m_value and leaves m_value alone. The owner has to store
    // the value and then call setValue or build a new row.
    if (onChanged) m_row->setRowTap([this, onChanged] { onChanged(!m_value); });
    ui::rowLayout(this)->addWidget(m_row, 1);
}

// The value lives in three places that must agree: m_value, from which the next tap computes its
// result, the drawn switch, and the checked state given to accessibility.
void ToggleRowPlain::setValue(bool value) {
    m_value = value;
    m_toggle->setValue(value);
    ui::setAccessibleChecked(m_row, value);
}

// ---------------------------------------------------------------------------

QString themeName(const l10n::AppLocalizations& texts, state::ThemeChoice choice) {
    // There is no default case, so a compiler with switch warnings on can point out a newly added
    // theme that has no name here.
    switch (choice) {
        case state::ThemeChoice::system:
            return texts.languageSystem();
        case state::ThemeChoice::lamplight:
            return texts.settingsThemeLamplight();
        case state::ThemeChoice::daylight:
            return texts.settingsThemeDaylight();
        case state::ThemeChoice::sunlight:
            return texts.settingsThemeSunlight();
    }
    // Reached only by a value outside the listed choices; it is named like the system choice.
    return texts.languageSystem();
}

// ---------------------------------------------------------------------------

SettingsScreen::SettingsScreen(platform::ProviderContainer& container,
                               std::function<void(const QString&)> push, QWidget* parent)
    : QWidget(parent), m_container(container), m_push(std::move(push)) {
    auto* layout = ui::columnLayout(this);
    m_content = new QWidget();
    // The layout has to exist before the consumer is set up, because build() clears and fills
    // m_content->layout().
    ui::columnLayout(m_content);
    // The frame and its scroll position stay; only the rows inside are rebuilt.
    layout->addWidget(new common::ScreenWithFooter(nullptr, {m_content}));
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        build(*texts, ref);
    });
}

SettingsScreen::~SettingsScreen() = default;

// Takes the consumer's ref so that its watches belong to the same callback as the texts: a change
// in any of them runs the whole build again.
void SettingsScreen::build(const l10n::AppLocalizations& texts, platform::Ref& ref) {
    // The settings are watched as a whole, so the theme, language and library values shown beside
    // the rows are current after each stored change.
    const state::AppSettingsPtr settings = ref.watch(state::settingsProvider);
    const onboarding::SetupProgress progress = onboarding::watchSetup(ref);
    // Read once per build and not watched: a host that appears later shows up only when something
    // else triggers a rebuild.
    const bool desktop = m_container.read(quill::run::desktopHostProvider) != nullptr;

    common::clearLayout(m_content->layout());
    // The map holds plain pointers to the rows just cleared from the layout, so it is emptied in
    // the same step.
    m_rows.clear();
    // Makes a row that pushes `location` and records it in m_rows under that location. Two rows
    // with one location in the same build would leave only the later one in the map. The location
    // is captured by value because the tap comes long after this call.
    auto nav = [this](std::optional<ui::FocusIcons> icon, const QString& title,
                      std::optional<QString> value, const QString& location) {
        auto* row = new ui::NavRow(icon, title, std::nullopt, std::move(value), [this, location] {
            if (m_push) m_push(location);
        });
        m_rows[location] = row;
        return row;
    };

    // Three cases follow: an account shows the profile and account rows, a server without an
    // account offers signing in, and neither shows a fixed text.
    const std::optional<cloud::Account> account = ref.watch(cloud::accountProvider);
    const bool server = ref.watch(cloud::accountServerProvider);

    QList<QWidget*> children;
    children.push_back(new ui::ScreenHeader(texts.settingsTitle()));
    if (account) {
        children.push_back(
            new ui::ListGroup({profileRow(texts, *account),
                               nav(ui::FocusIcons::account, texts.settingsAccountAndBackup(),
                                   std::nullopt, QStringLiteral("/settings/account"))}));
    } else if (server) {
        children.push_back(
            new ui::ListGroup({nav(ui::FocusIcons::account, texts.settingsBackUpAndSignIn(),
                                   std::nullopt, QStringLiteral("/signin"))}));
    } else {
        // Nothing to sign in to: the place of the row says so, and leads nowhere.
        auto* noServer = new ui::ListRow({new ui::FocusIcon(ui::FocusIcons::account, 24),
                                          new ui::TextCol(texts.cloudNoServer())});
        // Index 1 is the text column, after the icon.
        noServer->row()->setStretch(1, 1);
        children.push_back(new ui::ListGroup({noServer}));
    }
    // The percentage is plain text made at build time: a progress of 40 is shown as "40%".
    children.push_back(
        new ui::ListGroup({nav(ui::FocusIcons::checkCircle, texts.setupTitle(),
                               QString::number(progress.percent()) + QLatin1Char('%'),
                               QStringLiteral("/setup-checklist"))}));

    children.push_back(new ui::SectionLabel(texts.youSettings()));
    // Stays empty for the system theme, so a value appears beside the row only when the user has
    // picked a certain theme.
    std::optional<QString> themeValue;
    if (settings->theme != state::ThemeChoice::system)
        themeValue = themeName(texts, settings->theme);
    std::optional<QString> languageValue;
    if (settings->language) {
        // A stored language that localeFromSetting does not recognise leaves the value empty, just
        // as when no language is set.
        if (auto locale = l10n::localeFromSetting(QString::fromStdString(*settings->language)))
            languageValue = l10n::languageName(*locale);
    }
    QList<QWidget*> settingsRows{
        nav(ui::FocusIcons::bell, texts.settingsSoundAndCues(),
            settings->libraryMode ? std::optional<QString>(texts.settingsLibraryValue())
                                  : std::nullopt,
            QStringLiteral("/settings/sound")),
        nav(ui::FocusIcons::moon, texts.settingsTheme(), themeValue,
            QStringLiteral("/settings/theme")),
        nav(ui::FocusIcons::web, texts.settingsLanguage(), languageValue,
            QStringLiteral("/settings/language")),
        nav(ui::FocusIcons::lock, texts.settingsPrivacy(), std::nullopt,
            QStringLiteral("/settings/privacy")),
    };
    // The switch for syncing settings exists only with an account. It is not a location, so it has
    // no entry in m_rows.
    if (account) {
        platform::ProviderContainer* container = &m_container;
        auto* syncSwitch = new ToggleRowPlain(
            texts.settingsSyncSettings(), texts.settingsSyncSettingsCaption(),
            settings->syncSettings, [this, container](bool value) {
                // Built as a named object and moved into storeSettings. It changes one field on a
                // copy of the settings it receives.
                state::SettingsNotifier::Change change = [value](const state::AppSettings& s) {
                    state::AppSettings next = s;
                    next.syncSettings = value;
                    return next;
                };
                common::launch(this, storeSettings(container, std::move(change)));
            });
        settingsRows.push_back(syncSwitch);
    }
    children.push_back(new ui::ListGroup(settingsRows));

    if (account) {
        children.push_back(new ui::SectionLabel(texts.youConnectedApps()));
        // Like `nav`, but with a caption under the title and no value at the side. It captures by
        // reference, which is fine since it is called only within this block, while the tap
        // handler inside copies the location.
        auto connected = [&](ui::FocusIcons icon, const QString& title, const QString& caption,
                             const QString& location) {
            auto* row = new ui::NavRow(icon, title, caption, std::nullopt, [this, location] {
                if (m_push) m_push(location);
            });
            m_rows[location] = row;
            return row;
        };
        children.push_back(new ui::ListGroup(
            {connected(ui::FocusIcons::calendar, texts.calendarTitle(),
                       texts.accountCalendarLinkCaption(), QStringLiteral("/settings/calendar")),
             connected(ui::FocusIcons::checkCircle, texts.accountTaskApps(),
                       texts.accountTaskAppsCaption(), QStringLiteral("/settings/task-apps")),
             connected(ui::FocusIcons::lock, texts.accountLockTaskTitles(),
                       texts.accountLockTaskTitlesCaption(),
                       QStringLiteral("/settings/task-lock"))}));
    }

    if (desktop) {
        // On a desktop host the phone group is replaced by whatever the bound function returns, in
        // its order. An empty function adds nothing, not even a heading.
        if (const auto section = m_container.read(desktopSettingsSectionProvider)) {
            for (QWidget* w : section(m_container, texts)) children.push_back(w);
        }
    } else {
        children.push_back(new ui::SectionLabel(texts.youThisPhone()));
        children.push_back(
            new ui::ListGroup({nav(ui::FocusIcons::battery, texts.settingsAlarmsOnPhone(),
                                   std::nullopt, QStringLiteral("/setup/battery"))}));
    }

    children.push_back(new ui::ListGroup({nav(ui::FocusIcons::flag, texts.settingsAbout(),
                                              std::nullopt, QStringLiteral("/settings/about"))}));
    // Its promise of signing in holds only where there is an account server.
    if (server) {
        children.push_back(new ui::KitLabel(texts.settingsNoAccountNeeded(),
                                            theme::FocusType::caption(), &theme::Palette::inkSoft));
    }
    // All groups are collected first and added as one column, so the order of the push_back calls
    // above is the order on screen.
    m_content->layout()->addWidget(common::pageColumn(children, 12));
}

// Builds the account's row and, like `nav`, records it in m_rows, so it must be called after the
// map has been cleared in build().
ui::ListRow* SettingsScreen::profileRow(const l10n::AppLocalizations& texts,
                                        const cloud::Account& account) {
    // The display name wins over the email address. With no display name but an email, the email
    // becomes the title; with neither, `name` stays empty.
    const std::optional<QString> name =
        account.displayName ? std::optional<QString>(QString::fromStdString(*account.displayName))
        : account.email     ? std::optional<QString>(QString::fromStdString(*account.email))
                            : std::nullopt;
    // The fallback text is for the title only. The avatar below is given an empty name instead, so
    // it is not drawn from the words of a status text.
    const QString title = name.value_or(texts.accountSignedIn());
    // A handle "reader" is shown as "@reader"; without one the line invites the user to set up the
    // profile.
    const QString subtitle = account.handle
                                 ? QLatin1Char('@') + QString::fromStdString(*account.handle)
                                 : texts.youSetUpProfile();
    std::optional<QString> photo;
    if (account.avatarUrl) photo = QString::fromStdString(*account.avatarUrl);
    const QString location = QStringLiteral("/settings/profile");
    auto* chevron = new ui::FocusIcon(ui::FocusIcons::chevron, 24);
    chevron->setColorRole(&theme::Palette::inkSoft);
    // The last argument is the spoken label, joined from title and subtitle because the row is
    // made of separate widgets.
    auto* row = new ui::ListRow(
        {new ui::ProfileAvatar(photo, name.value_or(QString()), 48),
         new ui::TextCol(title, subtitle), chevron},
        [this, location] {
            if (m_push) m_push(location);
        },
        std::nullopt, title + QLatin1Char('\n') + subtitle);
    row->row()->setStretch(1, 1);
    m_rows[location] = row;
    return row;
}

QWidget* settingsScreen(const platform::ScreenContext& ctx) {
    // The router pointer is captured and not `ctx`, which need not outlive this call; the router
    // must outlive the screen.
    platform::Router* router = &ctx.router;
    return new SettingsScreen(ctx.container,
                              [router](const QString& location) { router->push(location); });
}

// ---------------------------------------------------------------------------

ChoiceScreen::ChoiceScreen(platform::ProviderContainer& container, Kind kind,
                           std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_container(container), m_kind(kind) {
    // The host stays for the life of the screen; only what is inside it is replaced.
    m_host = common::hostIn(this);
    m_consumer.emplace(container, [this, onBack](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        const state::AppSettingsPtr settings = ref.watch(state::settingsProvider);
        // The whole page is built again after each stored choice, and this is what moves the mark:
        // a tapped row stores its choice and does not mark itself.
        common::clearLayout(m_host->layout());
        QList<QWidget*> rows;
        platform::ProviderContainer* c = &m_container;
        QString title;
        if (m_kind == Kind::theme) {
            title = texts->settingsTheme();
            // The order of this array is the order of the rows, with the system choice first.
            const state::ThemeChoice choices[] = {
                state::ThemeChoice::system, state::ThemeChoice::lamplight,
                state::ThemeChoice::daylight, state::ThemeChoice::sunlight};
            for (state::ThemeChoice choice : choices) {
                const bool chosen = settings->theme == choice;
                std::optional<QString> caption;
                // Only the system row has a caption; the other themes are shown by name alone.
                if (choice == state::ThemeChoice::system)
                    caption = texts->settingsFollowPhoneCaption();
                rows.push_back(
                    new ui::PickRow(themeName(*texts, choice), caption, chosen, [this, c, choice] {
                        state::SettingsNotifier::Change change =
                            [choice](const state::AppSettings& s) {
                                state::AppSettings next = s;
                                // The captured `choice` is this row's own copy, so each row stores
                                // its own theme although all are made in one loop.
                                next.theme = choice;
                                return next;
                            };
                        common::launch(this, storeSettings(c, std::move(change)));
                    }));
            }
        } else {
            title = texts->settingsLanguage();
            // Stays empty both when no language is stored and when the stored one is not
            // recognised.
            std::optional<l10n::AppLocale> current;
            if (settings->language)
                current = l10n::localeFromSetting(QString::fromStdString(*settings->language));
            // Marked when `current` is empty, so a stored language that is not recognised shows
            // the system row as chosen and the list still has a mark.
            rows.push_back(new ui::PickRow(
                texts->languageSystem(), texts->languageSystemCaption(), !current, [this, c] {
                    state::SettingsNotifier::Change change = [](const state::AppSettings& s) {
                        state::AppSettings next = s;
                        // Following the system is stored as the absence of a language, not as a
                        // tag of its own.
                        next.language.reset();
                        return next;
                    };
                    common::launch(this, storeSettings(c, std::move(change)));
                }));
            for (const l10n::AppLocale& locale : l10n::appLocales()) {
                // Locales are compared by their tags, the same form in which a choice is stored.
                // Without a current locale the test stops at the first half and `current` is not
                // dereferenced.
                const bool chosen = current && l10n::localeTag(*current) == l10n::localeTag(locale);
                // Converted here because the setting holds a std::string; the tap handler then
                // keeps its own copy and does not refer to the loop's locale.
                const std::string tag = l10n::localeTag(locale).toStdString();
                rows.push_back(new ui::PickRow(
                    l10n::languageName(locale), std::nullopt, chosen, [this, c, tag] {
                        // A named change: a temporary argument of a coroutine is
                        // destroyed twice by this compiler.
                        state::SettingsNotifier::Change change =
                            [tag](const state::AppSettings& s) {
                                state::AppSettings next = s;
                                next.language = tag;
                                return next;
                            };
                        common::launch(this, storeSettings(c, std::move(change)));
                    }));
            }
        }
        // Both kinds share this frame and differ only in the title and rows gathered above.
        m_host->layout()->addWidget(new common::ScreenWithFooter(
            new ui::TopBar(title, {}, onBack), {common::pageColumn({new ui::ListGroup(rows)})}));
    });
}

ChoiceScreen::~ChoiceScreen() = default;

QWidget* themeScreen(const platform::ScreenContext& ctx) {
    platform::Router* router = &ctx.router;
    return new ChoiceScreen(ctx.container, ChoiceScreen::Kind::theme, [router] { router->pop(); });
}

// Uses the same screen class as the theme route; the kind passed here is fixed for the life of the
// screen and selects the language branch.
QWidget* languageScreen(const platform::ScreenContext& ctx) {
    platform::Router* router = &ctx.router;
    return new ChoiceScreen(ctx.container, ChoiceScreen::Kind::language,
                            [router] { router->pop(); });
}

}  // namespace quill::features::settings
