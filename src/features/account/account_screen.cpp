/*
 * Shows the account page, signed in or signed out, with the sync status, the weekly e-mail switch,
 * the device list and the ways to leave. The screen rebuilds as a whole when the account or the
 * texts change; two further consumers update the status and the devices in place between rebuilds.
 * Button presses start coroutines that can outlast their widget, so those that use the widget
 * afterwards hold it through a QPointer.
 */
#include "features/account/account_screen.h"

#include "cloud/account_devices.h"
#include "cloud/account_notifier.h"
#include "cloud/account_server.h"
#include "cloud/api_errors.h"
#include "cloud/sync_notifier.h"
#include "features/common/cloud_failure.h"
#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "state/core_providers.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/toast.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quill::features::account {

namespace {

QDateTime nowOf(platform::ProviderContainer& container) {
    const double seconds = container.read(state::clockProvider)();
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000));
}

QWidget* column(const QList<QWidget*>& children, int spacing) {
    return ui::column(children, {.spacing = spacing});
}

}  // namespace

// Names are matched exactly and in lower case; a missing or unknown platform gets the web icon.
ui::FocusIcons deviceIcon(const std::optional<std::string>& platform) {
    if (!platform) return ui::FocusIcons::web;
    if (*platform == "android" || *platform == "ios") return ui::FocusIcons::phone;
    if (*platform == "windows" || *platform == "macos" || *platform == "linux")
        return ui::FocusIcons::computer;
    if (*platform == "extension") return ui::FocusIcons::extension;
    return ui::FocusIcons::web;
}

// ---------------------------------------------------------------------------

DeviceRow::DeviceRow(platform::ProviderContainer& container,
                     std::shared_ptr<const l10n::AppLocalizations> texts,
                     const cloud::AccountDevice& device, QWidget* parent)
    : QWidget(parent), m_container(container), m_texts(texts) {
    // Copied, as a sign-out runs later, when the list element behind device may be gone.
    m_id = device.id;
    m_name = device.name;
    const bool current = device.current;

    QStringList lines;
    if (device.os) lines.push_back(*device.os);
    lines.push_back(current
                        ? texts->accountThisDevice()
                        : texts->accountLastSeen(util::fmtWhen(device.lastSeen, nowOf(container))));
    // One caption line each: the system, then this device or when it was last seen.
    auto* words = new QWidget();
    auto* wordsLayout = ui::columnLayout(words, 2);
    wordsLayout->addWidget(
        new ui::KitLabel(m_name, theme::FocusType::bodyStrong(), &theme::Palette::ink));
    for (const QString& line : lines) {
        wordsLayout->addWidget(
            new ui::KitLabel(line, theme::FocusType::caption(), &theme::Palette::inkSoft));
    }
    QList<QWidget*> parts{new ui::FocusIcon(deviceIcon(device.platform), 24), words};
    // This device has no action here; the screen's own sign-out button covers it.
    if (!current) {
        parts.push_back(new ui::IconAction(
            ui::FocusIcons::signOut, texts->accountSignOutDevice(m_name), [this] { signOut(); }));
    }
    auto* row = new ui::ListRow(parts);
    // Item 1 is the words: it takes the spare width, which pushes the action to the far edge.
    row->row()->setStretch(1, 1);
    row->setButtonFlag(false);
    ui::rowLayout(this)->addWidget(row);
}

void DeviceRow::signOut() {
    common::launch(this, signOutTask());
}

// Asks, signs the device out and reports. The row can be deleted at either wait, for instance when
// the list loads again, so what is used later is copied into the coroutine before the first one.
QCoro::Task<> DeviceRow::signOutTask() {
    QPointer<DeviceRow> self(this);
    const std::shared_ptr<const l10n::AppLocalizations> texts = m_texts;
    platform::ProviderContainer& container = m_container;
    const QString name = m_name;
    const std::string id = m_id;
    const bool confirmed = co_await ui::awaitConfirmSheet(
        this, texts->accountSignOut(), texts->commonCancel(),
        texts->accountSignOutDeviceTitle(name), texts->accountSignOutDeviceBody());
    if (!self || !confirmed) co_return;
    try {
        co_await cloud::signOutDevice(container, id);
    } catch (...) {
        common::showCloudFailure(self, std::current_exception(), *texts, texts->taskLockOffline());
        co_return;
    }
    if (!self) co_return;
    // The toast goes on the screen, which stays while the list loads again.
    QWidget* screen = self->window();
    ui::showToast(screen, texts->accountSignedOutDevice(name), {}, false, ui::FocusIcons::signOut);
}

// ---------------------------------------------------------------------------

WeeklyEmailRow::WeeklyEmailRow(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    m_host = common::hostIn(this);
    // show runs again when the texts or the server's value change, and through rebuild when
    // m_pending does, since no provider carries that.
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        show(*texts, ref);
    });
}

WeeklyEmailRow::~WeeklyEmailRow() = default;

// The choice being sent wins over the server's value: with the server at off and on being sent,
// the switch shows on. Off stands in while neither is known.
bool WeeklyEmailRow::value() const {
    return m_pending.value_or(m_server.value_or(false));
}

// Locked until the server's value is known and while a change is being sent, so requests from this
// row do not overlap.
bool WeeklyEmailRow::enabled() const {
    return m_server.has_value() && !m_pending;
}

ui::Pressable* WeeklyEmailRow::row() const {
    return m_toggleRow ? m_toggleRow->findChild<ui::ListRow*>() : nullptr;
}

void WeeklyEmailRow::show(const l10n::AppLocalizations& texts, platform::Ref& ref) {
    const auto& weekly = ref.watch(cloud::weeklyEmailProvider);
    // Cleared first and filled only from a settled value: during a reload the provider may still
    // hold the old one, and the switch stays locked until loading ends.
    m_server.reset();
    if (const bool* on = weekly.valueOrNull(); on && !weekly.isLoading()) m_server = *on;
    common::clearLayout(m_host->layout());
    auto* toggle = new ui::ToggleRow(texts.accountWeeklyEmail(), texts.accountWeeklyEmailCaption(),
                                     value(), [this](bool next) { set(next); });
    toggle->setEnabled(enabled());
    m_toggleRow = toggle;
    m_host->layout()->addWidget(toggle);
}

void WeeklyEmailRow::set(bool value) {
    if (!enabled()) return;
    common::launch(this, send(value));
}

// Shows the choice at once, sends it, then drops m_pending so the switch falls back to what the
// provider holds. After a failure with the server's value still off, the switch goes from on back
// to off, with a message.
QCoro::Task<> WeeklyEmailRow::send(bool value) {
    QPointer<WeeklyEmailRow> self(this);
    platform::ProviderContainer& container = m_container;
    m_pending = value;
    m_consumer->rebuild();
    // attempt hands an exception back as a value, so success and failure share the clean-up below.
    // The lambda may capture by reference because the locals live in the coroutine frame while it
    // waits.
    const platform::Attempt<> sent = co_await platform::attempt([&] {
        const QDateTime now = nowOf(container);
        return cloud::setWeeklyEmail(container, value, now);
    });
    if (!self) co_return;
    if (sent.failure) {
        const auto texts = container.read(l10n::textsProvider);
        common::showCloudFailure(this, sent.failure, *texts, texts->taskLockOffline());
    }
    m_pending.reset();
    m_consumer->rebuild();
}

// ---------------------------------------------------------------------------

AccountScreen::AccountScreen(platform::ProviderContainer& container, common::Navigation navigation,
                             QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    m_host = common::hostIn(common::boundedBody(this));
    m_consumer.emplace(container, [this](platform::Ref& ref) { build(ref); });
}

AccountScreen::~AccountScreen() {
    // Ends the inner consumers first, so neither callback runs while the screen it writes to is
    // being torn down.
    m_statusConsumer.reset();
    m_devicesConsumer.reset();
}

// isVisibleTo looks only at hiding between the row and m_devices, so the rows count even when the
// screen itself is not shown. Signed out there is no device box and the list is empty.
QList<DeviceRow*> AccountScreen::deviceRows() const {
    QList<DeviceRow*> out;
    if (!m_devices) return out;
    // Rows of an earlier list wait hidden for their deletion.
    for (auto* row : m_devices->findChildren<DeviceRow*>()) {
        if (row->isVisibleTo(m_devices)) out.push_back(row);
    }
    return out;
}

void AccountScreen::build(platform::Ref& ref) {
    const auto texts = ref.watch(l10n::textsProvider);
    m_texts = texts;
    const std::optional<cloud::Account> account = ref.watch(cloud::accountProvider);
    // The parts that change on their own follow their entries in place below, so the
    // weekly e-mail row keeps a change it is sending.
    m_statusConsumer.reset();
    m_devicesConsumer.reset();
    // Must follow both resets: the inner callbacks hold raw pointers to widgets in this layout.
    common::clearLayout(m_host->layout());
    // Null again before the signed-out page returns early, so deviceRows does not reach the box
    // just cleared.
    m_devices = nullptr;
    m_devicesFailed = false;
    m_signedIn = account.has_value();
    auto back = [this] { m_navigation.back(); };

    if (!account) {
        QList<QWidget*> children{new ui::KitLabel(
            texts->accountNotSignedIn(), theme::FocusType::body(), &theme::Palette::inkSoft)};
        if (ref.watch(cloud::accountServerProvider)) {
            children.push_back(new ui::PrimaryButton(
                texts->setupBackupTitle(),
                [this] { m_navigation.pushTo(QStringLiteral("/signin")); },
                ui::FocusIcons::account));
        } else {
            children.push_back(new ui::KitLabel(texts->cloudNoServer(), theme::FocusType::body(),
                                                &theme::Palette::inkSoft));
        }
        m_host->layout()->addWidget(
            new common::ScreenWithFooter(new ui::TopBar(texts->settingsBackUpAndSignIn(), {}, back),
                                         {common::pageColumn(children, 16)}));
        return;
    }

    QList<QWidget*> children;
    // The name line.
    const bool both = account->displayName && account->email;
    // Display name, else address, else a general text. The address gets a second line only beside
    // a display name, as otherwise it is already the title.
    const QString name = account->displayName ? QString::fromStdString(*account->displayName)
                         : account->email     ? QString::fromStdString(*account->email)
                                              : texts->accountSignedIn();
    QList<QWidget*> nameParts{
        new ui::KitLabel(name, theme::FocusType::title(), &theme::Palette::ink)};
    if (both) {
        nameParts.push_back(new ui::KitLabel(QString::fromStdString(*account->email),
                                             theme::FocusType::caption(),
                                             &theme::Palette::inkSoft));
    }
    children.push_back(column(nameParts, 2));

    // The backup card.
    auto* statusLabel = new ui::KitLabel(QString(), theme::FocusType::body(), &theme::Palette::ink);
    auto* syncButton = new ui::SecondaryButton(texts->accountSyncNow(), [this] { syncNow(); });
    children.push_back(new ui::FocusCard({statusLabel, syncButton}));

    if (account->email) {
        // The group stands in the page itself, where its shadow has room.
        children.push_back(new ui::ListGroup({new WeeklyEmailRow(m_container)}));
    }

    // The devices.
    children.push_back(new ui::SectionLabel(texts->accountYourDevices()));
    m_devices = new QWidget();
    ui::columnLayout(m_devices, ui::kStyleSpacing);
    children.push_back(m_devices);

    auto* signOutButton = new ui::SecondaryButton(texts->accountSignOut(), [this] { signOut(); });
    signOutButton->setExpand(true);
    children.push_back(signOutButton);
    auto* deleteButton =
        new ui::QuietButton(texts->accountDeleteMyAccount(), [this] { deleteAccount(); });
    deleteButton->setContentColor(&theme::Palette::error);
    deleteButton->setExpand(true);
    children.push_back(deleteButton);

    m_host->layout()->addWidget(new common::ScreenWithFooter(
        new ui::TopBar(texts->accountTitle(), {}, back), {common::pageColumn(children, 16)}));

    // The label and button are captured as raw pointers; they live until the next build, which
    // ends this consumer before it clears the layout. The text is worked out when the sync state
    // changes, not as time passes.
    m_statusConsumer.emplace(m_container, [this, texts, statusLabel, syncButton](platform::Ref& r) {
        const cloud::SyncState& status = r.watch(cloud::syncProvider);
        statusLabel->setText(cloud::syncStatusText(*texts, status, nowOf(m_container)));
        syncButton->setEnabled(!status.busy);
    });
    m_devicesConsumer.emplace(m_container, [this, texts](platform::Ref& r) {
        const auto& devices = r.watch(cloud::accountDevicesProvider);
        common::clearLayout(m_devices->layout());
        m_devicesFailed = false;
        // Three cases: a list is shown even if an error stands beside it, an error without a list
        // shows the caption, and neither, as during a first load, leaves the box empty.
        if (const std::vector<cloud::AccountDevice>* list = devices.valueOrNull()) {
            QList<QWidget*> rows;
            for (const cloud::AccountDevice& device : *list) {
                rows.push_back(new DeviceRow(m_container, texts, device));
            }
            if (!rows.isEmpty()) m_devices->layout()->addWidget(new ui::ListGroup(rows));
        } else if (devices.error()) {
            m_devicesFailed = true;
        }
        if (m_devicesFailed) {
            m_devices->layout()->addWidget(new ui::KitLabel(texts->accountDevicesError(),
                                                            theme::FocusType::caption(),
                                                            &theme::Palette::inkSoft));
        }
    });
}

void AccountScreen::syncNow() {
    // Nothing is reported here; the page follows the sync through the status consumer.
    common::launch(this, m_container.read(cloud::syncProvider.notifier()).syncNow());
}

void AccountScreen::signOut() {
    QPointer<AccountScreen> self(this);
    platform::ProviderContainer* container = &m_container;
    // The lambda captures nothing and takes parameters instead, because parameters are copied into
    // the coroutine frame, while captures would die with the lambda object when signOut returns.
    auto task = [](QPointer<AccountScreen> self,
                   platform::ProviderContainer* container) -> QCoro::Task<> {
        co_await container->read(cloud::accountProvider.notifier()).signOut();
        if (self) self->m_navigation.back();
    };
    common::launch(this, task(self, container));
}

// Asks first, unlike signOut, and leaves the page only once the deletion has succeeded. The texts
// are passed as a shared pointer, which keeps them alive even if a rebuild replaces m_texts during
// the wait.
void AccountScreen::deleteAccount() {
    QPointer<AccountScreen> self(this);
    platform::ProviderContainer* container = &m_container;
    auto task = [](QPointer<AccountScreen> self, platform::ProviderContainer* container,
                   std::shared_ptr<const l10n::AppLocalizations> texts) -> QCoro::Task<> {
        const bool confirmed = co_await ui::awaitConfirmSheet(
            self, texts->accountDeleteMyAccount(), texts->settingsKeepIt(),
            texts->accountDeleteQuestion(), texts->accountDeleteSubtitle());
        if (!self || !confirmed) co_return;
        try {
            co_await container->read(cloud::accountProvider.notifier()).deleteAccount();
        } catch (const std::exception&) {
            // The account stays; the screen stays open without a message.
            co_return;
        }
        if (self) self->m_navigation.back();
    };
    common::launch(this, task(self, container, m_texts));
}

QWidget* accountScreen(const platform::ScreenContext& ctx) {
    // The navigation is needed to construct the screen yet has to refer to it, so it gets a
    // shared, still empty QPointer that is filled right after construction. It turns null again
    // when the screen is deleted.
    auto screen = std::make_shared<QPointer<QWidget>>();
    auto* widget = new AccountScreen(ctx.container, common::routerNavigation(ctx.router, screen));
    *screen = widget;
    return widget;
}

}  // namespace quill::features::account
