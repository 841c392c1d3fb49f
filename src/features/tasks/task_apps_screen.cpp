/*
 * Shows the outside task apps an account can connect and lets each preset be tied to a list in one
 * of them. A watch copies the texts, the account, the apps and the presets into members and builds
 * the whole body again on every change. Connecting, picking a list and disconnecting first ask
 * what they need, then pass their request to runNow(), which lets one run at a time, disables the
 * controls meanwhile and reports a failure. Requests do not change the shown state themselves:
 * they invalidate the provider, and the watch brings the new state in. Coroutines check that the
 * screen still exists after each wait before touching it.
 */
#include "features/tasks/task_apps_screen.h"

#include "cloud/account_notifier.h"
#include "cloud/api_errors.h"
#include "features/account/age_band.h"
#include "features/common/cloud_failure.h"
#include "features/common/foreground.h"
#include "features/common/kept_place.h"
#include "features/common/layout_helpers.h"
#include "features/common/loaded_list.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/common/signed_out_note.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "platform/machine.h"
#include "state/core_providers.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/progress_ring.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/toast.h"
#include "util/epoch.h"
#include "util/format.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace quill::features::tasks {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QWidget* column(const QList<QWidget*>& children) {
    return ui::column(children);
}

QWidget* gap(int height) {
    auto* spacer = new QWidget();
    spacer->setFixedHeight(height);
    return spacer;
}

// What the list picker closes with: a list (id and name), or no list (both none);
// an empty id asks for a new list of that name.
struct ListChoice {
    std::optional<std::string> id;
    std::optional<std::string> name;
};

}  // namespace

// Picks the line by urgency: an error hides everything else, then a missing list, then the time of
// the last sync. A sync time that cannot be parsed is treated like none, so the first-sync text
// appears. An app with an error and no links therefore shows the error.
QString taskAppStatus(const l10n::AppLocalizations& texts, const cloud::TaskApp& app,
                      const QDateTime& now) {
    if (app.error) return qs(*app.error);
    if (app.links.empty()) return texts.taskAppsChooseList();
    if (app.lastSyncAt) {
        const QDateTime when = QDateTime::fromString(qs(*app.lastSyncAt), Qt::ISODateWithMs);
        if (when.isValid()) return texts.taskAppsSynced(util::fmtWhen(when.toLocalTime(), now));
    }
    return texts.taskAppsFirstSync();
}

TaskAppsScreen::TaskAppsScreen(platform::ProviderContainer& container,
                               common::Navigation navigation, QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    // The layout must exist before the watch is set up, since the callback ends in rebuild(),
    // which adds to it.
    m_layout = ui::columnLayout(this);
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        m_signedIn = ref.watch(cloud::accountProvider).has_value();
        m_state = ref.watch(cloud::taskAppsProvider);
        const auto& presets = ref.watch(state::presetsProvider);
        m_presets = common::loadedList(presets);
        // Runs after all the members are set, so the body is not built from a mix of old and new
        // values.
        rebuild();
    });
    // Coming back from the browser after allowing access asks the server again.
    common::onForeground(this, [this] { m_container.invalidate(cloud::taskAppsProvider); });
}

TaskAppsScreen::~TaskAppsScreen() {
    // Ends the watch while the members its callback writes to still exist.
    m_watch.reset();
}

void TaskAppsScreen::rebuild() {
    const auto& texts = m_texts;
    // The list built again keeps the keyboard's place and the scroll.
    const common::KeptPlace place = common::KeptPlace::of(m_body);
    if (m_body) {
        // The old body is hidden at once so that two bodies do not show together, but deleted
        // later: a rebuild can start from the tap of a button inside it, which must survive its
        // own handler. The place is read before this because hiding a widget takes the focus from
        // it.
        m_body->hide();
        m_body->deleteLater();
    }
    // Null when signed out, whatever m_state still holds, and null while there is no value yet.
    const cloud::TaskAppsState* data = m_signedIn ? m_state.valueOrNull() : nullptr;
    const bool locked = data && data->locked;
    // These pointers reach into m_state and are good only during this call. What a tap needs later
    // is copied in appSection().
    std::vector<const cloud::TaskApp*> apps;
    if (data) {
        for (const cloud::TaskApp& app : data->apps)
            if (app.available) apps.push_back(&app);
    }

    QList<QWidget*> children;
    children.push_back(new ui::KitLabel(texts->taskAppsIntro(), type::body(), &Palette::inkSoft));
    if (locked) {
        children.push_back(gap(12));
        children.push_back(new ui::AlertBanner(texts->taskAppsLocked(), ui::FocusIcons::lock));
    }
    children.push_back(gap(16));
    // The order matters: being signed out comes before an error, and an error before the progress
    // ring, so a failed load does not look like one still running. The empty note needs a loaded
    // value without available apps.
    if (!m_signedIn) {
        children.push_back(
            common::signedOutNote(m_container, m_navigation, texts->taskAppsSignedOut()));
    } else if (m_state.hasError()) {
        children.push_back(new ui::EmptyState(ui::FocusIcons::web, ui::FocusIcons::close,
                                              texts->taskAppsCouldNotReach(),
                                              texts->taskLockOfflineBody(), {}, false));
    } else if (!data) {
        auto* ring = new ui::ProgressRing(24, 2);
        ring->setSemanticLabel(texts->accountTaskApps());
        children.push_back(common::centred(ring));
    } else if (apps.empty()) {
        children.push_back(
            new ui::EmptyNote(ui::FocusIcons::checkCircle, std::nullopt, texts->taskAppsNone()));
    }
    for (const cloud::TaskApp* app : apps) children.push_back(appSection(*app, locked));
    if (!apps.empty())
        children.push_back(
            new ui::KitLabel(texts->taskAppsEveryNote(), type::caption(), &Palette::inkSoft));

    auto* body = new common::ScreenWithFooter(
        new ui::TopBar(texts->accountTaskApps(), {}, [this] { m_navigation.back(); }),
        {common::pageColumn({column(children)}, 0)});
    m_body = body;
    m_layout->addWidget(body);
    place.restore(body);
}

// Builds one app's block from two separate facts, connected and revoked. A connected app lists the
// presets, a revoked one offers to connect again but keeps its status line and the disconnect
// button, and one never connected has the connect button alone.
QWidget* TaskAppsScreen::appSection(const cloud::TaskApp& app, bool locked) {
    const auto& texts = m_texts;
    const QString name = qs(app.name);
    const std::string provider = app.provider;
    QList<QWidget*> parts;
    parts.push_back(new ui::SectionLabel(name));
    if (app.connected) {
        auto* status = new ui::KitLabel(
            taskAppStatus(*texts, app,
                          util::fromEpochSeconds(m_container.read(state::clockProvider)())),
            type::caption(), app.error ? &Palette::error : &Palette::inkSoft);
        // Shown for the app whose consent page was last opened, until the server reports it as
        // connected.
        parts.push_back(status);
    } else if (m_handoff == app.provider) {
        parts.push_back(
            new ui::KitLabel(texts->taskAppsFinishInBrowser(), type::caption(), &Palette::inkSoft));
    }
    parts.push_back(gap(12));
    if (app.connected && !app.revoked) {
        auto* group = new ui::ListGroup();
        for (const cloud::TaskAppLink& link : app.links) {
            // A link that covers every preset gets a row of its own without a tap, so it can be
            // seen here but not changed. Only the first such link is shown.
            if (!link.allPresets) continue;
            group->addRow(new ui::NavRow(std::nullopt, texts->taskAppsEveryPreset(), std::nullopt,
                                         qs(link.listName)));
            break;
        }
        for (const state::StoredPreset& preset : m_presets) {
            const std::optional<std::string> list = cloud::listOf(app.links, preset.id());
            std::function<void()> tap;
            // While busy or locked the row gets an empty callback and stays visible with its list
            // name.
            if (!m_busy && !locked) {
                // The links are copied because `app` belongs to m_state, which a refresh can
                // replace before the tap comes.
                const std::vector<cloud::TaskAppLink> links = app.links;
                tap = [this, provider, preset, links] {
                    common::launch(this, pick(provider, preset, links));
                };
            }
            group->addRow(new ui::NavRow(std::nullopt, qs(preset.name()), std::nullopt,
                                         list ? qs(*list) : texts->taskAppsNotLinked(),
                                         std::move(tap)));
        }
        parts.push_back(group);
    } else {
        std::function<void()> tap;
        if (!m_busy && !locked)
            tap = [this, provider] { common::launch(this, connectApp(provider)); };
        auto* connect = new ui::SecondaryButton(
            app.revoked ? texts->taskAppsConnectAgain() : texts->taskAppsConnect(name),
            std::move(tap));
        connect->setExpand(true);
        parts.push_back(connect);
    }
    if (app.connected) {
        parts.push_back(gap(8));
        std::function<void()> tap;
        // Unlike the other controls this one ignores the lock, so an app can still be disconnected
        // when linking is locked.
        if (!m_busy)
            tap = [this, provider, name] { common::launch(this, disconnectApp(provider, name)); };
        auto* disconnect = new ui::QuietButton(texts->taskAppsDisconnect(name), std::move(tap));
        disconnect->setExpand(true);
        parts.push_back(disconnect);
    }
    parts.push_back(gap(24));
    return column(parts);
}

// Runs one request with the controls disabled. The body is rebuilt twice: once with m_busy set, so
// that the rows lose their taps, and once after it is cleared, so that they get them back.
QCoro::Task<> TaskAppsScreen::runNow(Action action) {
    // The callers test this too, but they then wait for a sheet or an answer with the flag still
    // unset. Of two flows that get this far, the second is dropped here.
    if (m_busy) co_return;
    QPointer<TaskAppsScreen> self(this);
    // Busy controls take no focus; the place comes back after the action.
    const common::KeptPlace before = common::KeptPlace::of(m_body);
    m_busy = true;
    rebuild();
    // The failure comes back as a value instead of an exception, so the lines below run either way
    // and the screen does not stay busy.
    const platform::Attempt<> done = co_await platform::attempt(std::move(action));
    if (!self) co_return;
    if (done.failure) {
        const auto texts = m_container.read(l10n::textsProvider);
        common::showCloudFailure(this, done.failure, *texts, texts->taskAppsCouldNotReach());
    }
    m_busy = false;
    rebuild();
    // The place taken before the action is used only if the focus is not already in the new body,
    // so a move the user made meanwhile is kept.
    if (m_body && !m_body->isAncestorOf(window()->focusWidget())) before.restore(m_body);
}

QCoro::Task<> TaskAppsScreen::connectApp(std::string provider) {
    if (m_busy) co_return;
    QPointer<QWidget> self(this);
    // Nothing is asked of the server unless the age check allows it, and the screen may have
    // closed while it was open.
    const bool allowed = co_await account::ensureAgeBand(self, m_container);
    if (!self || !allowed) co_return;
    auto* screen = this;
    // The action uses its captures after a wait, so the Action object must live until its
    // coroutine has ended. `screen` is a plain pointer and is used after a wait only behind the
    // guard.
    Action action = [screen, provider]() -> QCoro::Task<> {
        QPointer<TaskAppsScreen> guard(screen);
        const cloud::TaskAppsApi apps = screen->m_container.read(cloud::taskAppsApiProvider);
        const QString address = co_await apps.connect(provider);
        if (!guard) co_return;
        // Only an https page is handed to the browser.
        bool opened = false;
        if (cloud::openableConsentUrl(address)) {
            const auto open = screen->m_container.read(platform::openUrlProvider);
            opened = open(QUrl(address, QUrl::StrictMode));
        }
        if (opened) {
            // The rebuild at the end of runNow() shows the hint to finish in the browser. The apps
            // are not refreshed here, as access is granted outside; returning to the foreground
            // does that.
            screen->m_handoff = provider;
        } else {
            // A refused address or a browser that did not open is no exception, so runNow() would
            // not report it. A failed connect() call is thrown and shown there instead.
            ui::showErrorToast(screen, screen->m_texts->taskAppsCouldNotOpen());
        }
    };
    co_await runNow(std::move(action));
}

// Asks for a list for one preset and saves the answer. The arguments are values because the row
// that held them may be rebuilt during the waits.
QCoro::Task<> TaskAppsScreen::pick(std::string provider, state::StoredPreset preset,
                                   std::vector<cloud::TaskAppLink> links) {
    if (m_busy) co_return;
    QPointer<TaskAppsScreen> self(this);
    std::vector<cloud::TaskAppList> lists;
    try {
        const cloud::TaskAppsApi apps = m_container.read(cloud::taskAppsApiProvider);
        lists = co_await apps.lists(provider);
    } catch (...) {
        // Without its lists the picker still offers no list and a new one.
    }
    if (!self) co_return;
    const QString presetName = qs(preset.name());
    // The builder holds copies and does not use the screen, so the sheet does not depend on the
    // body below it.
    ui::SheetBuilder builder = [lists, presetName,
                                texts = m_texts](const ui::SheetHandle& handle) -> QWidget* {
        auto* group = new ui::ListGroup({}, true);
        group->addRow(new ui::NavRow(std::nullopt, texts->taskAppsNotLinked(), std::nullopt,
                                     std::nullopt, [handle] { handle.close(ListChoice{}); }));
        for (const cloud::TaskAppList& list : lists) {
            const ListChoice choice{list.first, list.second};
            group->addRow(new ui::NavRow(std::nullopt, qs(list.second), std::nullopt, std::nullopt,
                                         [handle, choice] { handle.close(choice); }));
        }
        // The empty id marks a list that does not exist yet. For a preset named Writing the choice
        // is an empty id with the name Writing, and the action below creates the list.
        const ListChoice fresh{std::string(), presetName.toStdString()};
        group->addRow(new ui::NavRow(ui::FocusIcons::add, texts->taskAppsNewList(presetName),
                                     std::nullopt, std::nullopt,
                                     [handle, fresh] { handle.close(fresh); }));
        return new ui::Gap({new ui::SheetTitle(texts->taskAppsPickList(presetName),
                                               texts->taskAppsPickListSubtitle()),
                            group},
                           16);
    };
    const std::optional<ListChoice> choice =
        co_await ui::awaitFocusSheet<ListChoice>(this, std::move(builder));
    // An empty optional means the sheet was dismissed and nothing changes. A ListChoice with
    // neither id nor name is a real answer and goes on to remove the link.
    if (!self || !choice) co_return;
    auto* screen = this;
    const ListChoice chosen = *choice;
    Action action = [screen, provider, preset, links, chosen]() -> QCoro::Task<> {
        QPointer<TaskAppsScreen> guard(screen);
        platform::ProviderContainer* container = &screen->m_container;
        const cloud::TaskAppsApi apps = container->read(cloud::taskAppsApiProvider);
        std::optional<std::string> id = chosen.id;
        std::string name = chosen.name.value_or(std::string());
        // Three cases meet here: no id means no list and skips this step, a filled id is used as
        // it is, and an empty id creates the list. The id and name the server returns then replace
        // the chosen ones, since the link needs a real id.
        if (id && id->empty()) {
            const cloud::TaskAppList made = co_await apps.newList(provider, name);
            id = made.first;
            name = made.second;
            // Done before the links are saved, because the new list exists even if saving them
            // fails.
            if (guard) container->invalidate(cloud::taskAppListsProvider(provider));
        }
        // The choice is worked into the links the tapped row was built with, and the resulting set
        // is sent as a whole, so links of other presets have to be in it too.
        std::vector<cloud::TaskAppLink> next =
            cloud::linksAfterChoice(links, preset.id(), id, name);
        co_await apps.setLinks(provider, std::move(next));
        // Makes the watch fetch the apps again, which puts the new list name on the row.
        if (guard) container->invalidate(cloud::taskAppsProvider);
    };
    co_await runNow(std::move(action));
}

QCoro::Task<> TaskAppsScreen::disconnectApp(std::string provider, QString name) {
    if (m_busy) co_return;
    QPointer<TaskAppsScreen> self(this);
    const auto texts = m_texts;
    // The confirmation comes before runNow(), so the controls are not disabled while the question
    // is open and declining leaves the screen as it was.
    const bool confirmed = co_await ui::awaitConfirmSheet(
        this, texts->taskAppsDisconnect(name), texts->taskAppsKeep(),
        texts->taskAppsDisconnectQuestion(name), texts->taskAppsDisconnectSubtitle(), false);
    if (!self || !confirmed) co_return;
    auto* screen = this;
    Action action = [screen, provider]() -> QCoro::Task<> {
        QPointer<TaskAppsScreen> guard(screen);
        platform::ProviderContainer* container = &screen->m_container;
        const cloud::TaskAppsApi apps = container->read(cloud::taskAppsApiProvider);
        co_await apps.disconnect(provider);
        // The refreshed state, not this action, turns the section back into one with a connect
        // button.
        if (guard) container->invalidate(cloud::taskAppsProvider);
    };
    co_await runNow(std::move(action));
}

QWidget* taskAppsScreen(const platform::ScreenContext& ctx) {
    // The widget is returned without a parent, so the caller has to take ownership of it.
    return new TaskAppsScreen(ctx.container, common::routerNavigation(ctx.router));
}

}  // namespace quill::features::tasks
