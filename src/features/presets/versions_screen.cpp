/*
 * Shows the versions of one preset that the server keeps and lets the user pick one, either to
 * restore over the preset or to open as a draft copy. A texts follower builds the frame, while a
 * consumer copies the preset and its versions into fields; both end in render(), which draws the
 * state area and footer from those fields. The selection is held as a version number, so it
 * outlives a refreshed list. A restore checks that the current document is kept on the server and
 * asks before overwriting one that is not. Meanwhile the busy flag turns both footer buttons off.
 */
#include "features/presets/versions_screen.h"

#include "cloud/account_server.h"
#include "features/common/draft.h"
#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/common/texts_follow.h"
#include "l10n/texts_entry.h"
#include "state/app_state.h"
#include "state/core_providers.h"
#include "state/preset_actions.h"
#include "state/try_expand.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/strip_model.h"
#include "ui/toast.h"
#include "util/epoch.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quill::features::presets {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

// Whether a kept version holds the same document as `definition`.
bool keeps(const cloud::Versions& versions, const Json& definition) {
    // Any alternative other than a list, such as VersionsNeedAccount, counts as keeping nothing.
    // So does an empty list, since any_of over no elements is false.
    const auto* list = std::get_if<cloud::VersionList>(&versions);
    if (!list) return false;
    return std::any_of(list->versions.begin(), list->versions.end(),
                       [&](const cloud::PresetVersion& v) {
                           return cloud::sameDefinition(v.definition, definition);
                       });
}

// Whether the server keeps the preset's current document: the list on hand first,
// else after a sync the list asked afresh. A failure on the way counts as not kept.
QCoro::Task<bool> currentIsKept(platform::ProviderContainer* container, std::string id,
                                Json definition) {
    // The id and the document are taken by value because this coroutine outlives its caller's
    // locals once it suspends. It works on the container alone, so it can finish after the screen
    // has gone.
    const auto member = cloud::presetVersionsProvider(id);
    const platform::AsyncValue<cloud::Versions> onHand = container->read(member);
    if (const cloud::Versions* versions = onHand.valueOrNull();
        versions && keeps(*versions, definition))
        co_return true;
    try {
        const VersionsScreenParts parts = container->read(versionsScreenPartsProvider);
        // The order matters: sync, then invalidate, then wait. Invalidating first could fetch a
        // list from before the sync, and the current document would look as if it were not kept.
        if (parts.syncNow) co_await parts.syncNow(*container);
        container->invalidate(member);
        const cloud::Versions again = co_await platform::awaitValue(*container, member);
        co_return keeps(again, definition);
    } catch (...) {
        // A false here costs only one more question to the user, whereas a wrong true would let a
        // restore overwrite the only copy unasked.
        co_return false;
    }
}

// A text and, 12 px below it, its one control.
QWidget* note(const QString& text, QWidget* control) {
    auto* box = new QWidget();
    auto* column = ui::columnLayout(box, 12);
    column->addWidget(new ui::KitLabel(text, type::body(), &Palette::ink));
    column->addWidget(control);
    return box;
}

// The question before restoring over a current document that the server does not keep.
QWidget* notKeptSheet(const l10n::AppLocalizations& texts, const ui::SheetHandle& handle) {
    // Both buttons close the sheet with a bool, and restore() reads a missing answer as false. The
    // handlers copy the handle because they run long after the reference passed in here has ended.
    auto* anyway = new ui::PrimaryButton(
        texts.versionsRestoreAnyway(), [handle] { handle.close(true); }, ui::FocusIcons::history);
    auto* keep =
        new ui::QuietButton(texts.versionsKeepCurrent(), [handle] { handle.close(false); });
    keep->setExpand(true);
    return new ui::Gap(
        {new ui::SheetTitle(texts.versionsNotBackedUpTitle(), texts.versionsNotBackedUpSubtitle()),
         anyway, keep});
}

}  // namespace

VersionsScreen::VersionsScreen(platform::ProviderContainer& container,
                               common::Navigation navigation, std::string presetId, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_navigation(std::move(navigation)),
      m_id(std::move(presetId)) {
    auto* page = ui::columnLayout(this);
    // The frame is built again only when the language changes; the state under the
    // intro and the footer follow the data in place.
    auto frame = std::make_shared<QPointer<QWidget>>();
    // The frame pointer lives on the heap because the callback outlives the constructor and must
    // remember between runs which frame is standing.
    common::followTexts(
        this, m_container, [this, page, frame](const l10n::AppLocalizations& texts) {
            auto* stateHost = new QWidget();
            m_stateColumn = ui::columnLayout(stateHost);
            auto* intro =
                new ui::KitLabel(texts.versionsIntro(), type::caption(), &Palette::inkSoft);

            m_footer = new QWidget();
            auto* footerColumn = ui::columnLayout(m_footer, 12);
            m_pick = new ui::KitLabel(texts.versionsPick(), type::caption(), &Palette::inkSoft);
            m_pick->setAlignment(Qt::AlignHCenter);
            // Both buttons start without an action; renderFooter() gives them one once a readable
            // version is selected.
            m_copy = new ui::SecondaryButton(texts.versionsMakeCopy(), {}, ui::FocusIcons::add);
            m_restore =
                new ui::SecondaryButton(texts.versionsRestore(), {}, ui::FocusIcons::history);
            m_copy->setExpand(true);
            m_restore->setExpand(true);
            auto* buttons = new QHBoxLayout();
            buttons->setSpacing(12);
            buttons->addWidget(m_copy, 1);
            buttons->addWidget(m_restore, 1);
            footerColumn->addWidget(m_pick);
            footerColumn->addLayout(buttons);

            auto onBack = [this] { m_navigation.back(); };
            auto* next = new common::ScreenWithFooter(
                new ui::TopBar(texts.versionsTitle(), {}, onBack),
                {common::pageColumn({intro, stateHost}, 12)}, new ui::Footer({m_footer}));
            // On the first run the pointer is empty, so the new frame goes into the page layout.
            // Later runs skip this and leave it to swapWidget to put the new frame where the old
            // one stood.
            if (!*frame) page->addWidget(next);
            common::swapWidget(*frame, next);
            m_rows.clear();
            render();
        });
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        const auto& preset = ref.watch(state::presetProvider(m_id));
        // A preset entry that is still loading or has failed leaves m_preset empty; render() then
        // shows nothing under the intro and the footer hides.
        m_preset = preset.hasValue() ? preset.value() : std::nullopt;
        m_state = ref.watch(cloud::presetVersionsProvider(m_id));
        const auto* versions = m_state.valueOrNull();
        const auto* list = versions ? std::get_if<cloud::VersionList>(versions) : nullptr;
        // In any state but a list the versions are emptied, which also drops the selection just
        // below. Replacing the vector ends every pointer that selectedVersion() has handed out.
        m_versions = list ? list->versions : std::vector<cloud::PresetVersion>{};
        // A selected number that a refreshed list no longer holds selects nothing.
        if (m_selected && !selectedVersion()) m_selected.reset();
        render();
    });
}

VersionsScreen::~VersionsScreen() {
    // Stopped before the members and child widgets go, because its callback captures this and
    // draws into them.
    m_watch.reset();
}

bool VersionsScreen::inUse(const cloud::PresetVersion& version) const {
    // Documents are compared, not numbers, so several versions can be in use at once. If versions
    // 3 and 7 both hold the preset's current document, both rows carry the mark and neither can be
    // restored.
    return m_preset && cloud::sameDefinition(version.definition, m_preset->definition());
}

const cloud::PresetVersion* VersionsScreen::selectedVersion() const {
    // The pointer leads into m_versions and holds only until the watcher next replaces that list.
    // A caller that suspends must copy the version first, as restore() does.
    if (!m_selected) return nullptr;
    for (const cloud::PresetVersion& version : m_versions)
        if (version.version == *m_selected) return &version;
    return nullptr;
}

void VersionsScreen::select(int64_t version) {
    // The number is stored before it is checked because selectedVersion() looks up m_selected.
    // With versions 4 and 5 listed and 5 selected, select(9) finds no match and leaves nothing
    // selected.
    m_selected = version;
    if (!selectedVersion()) m_selected.reset();
    render();
}

void VersionsScreen::setBusy(bool busy) {
    m_busy = busy;
    // Nothing in the rows depends on the busy flag, so redrawing the footer is enough.
    renderFooter();
}

void VersionsScreen::render() {
    // Before the first frame there is no column to fill; the run that builds the frame calls
    // render() itself.
    if (!m_stateColumn) return;
    common::clearLayout(m_stateColumn);
    // The rows are plain pointers to widgets in the column just emptied, so they must not be kept
    // past this point.
    m_rows.clear();
    m_shown = Shown::nothing;
    if (m_preset) m_stateColumn->addWidget(stateView());
    renderFooter();
}

QWidget* VersionsScreen::stateView() {
    const auto texts = m_container.read(l10n::textsProvider);
    // Loading and failure are tested before the value is looked at; the dereference further down
    // relies on both having returned.
    if (m_state.isLoading()) {
        m_shown = Shown::loading;
        auto* space = new QWidget();
        space->setFixedHeight(48);
        return space;
    }
    if (m_state.hasError() || !m_state.hasValue()) {
        m_shown = Shown::error;
        return new ui::AlertBanner(texts->versionsOffline(), ui::FocusIcons::web,
                                   texts->commonTryAgain(), [this] { tryAgain(); });
    }
    const cloud::Versions& versions = *m_state.valueOrNull();
    if (std::holds_alternative<cloud::VersionsNeedAccount>(versions)) {
        m_shown = Shown::needAccount;
        // Without an account server there is nothing to sign in to, so a line of text takes the
        // place of the button.
        if (!m_container.read(cloud::accountServerProvider)) {
            return note(texts->versionsNeedAccount(),
                        new ui::KitLabel(texts->cloudNoServer(), type::body(), &Palette::inkSoft));
        }
        auto* signIn = new ui::PrimaryButton(
            texts->versionsBackUp(), [this] { m_navigation.pushTo(QStringLiteral("/signin")); },
            ui::FocusIcons::account);
        return note(texts->versionsNeedAccount(), signIn);
    }
    if (std::holds_alternative<cloud::VersionsNotBackedUp>(versions)) {
        m_shown = Shown::notBackedUp;
        auto* sync = new ui::SecondaryButton(texts->versionsSyncNow(),
                                             [this] { common::launch(this, syncNow()); });
        sync->setExpand(true);
        return note(texts->versionsNotSynced(), sync);
    }
    m_shown = Shown::list;
    auto* group = new ui::ListGroup();
    // The watcher filled m_versions from this same m_state before calling render(), so the rows
    // match the state tested above.
    for (const cloud::PresetVersion& version : m_versions) group->addRow(versionRow(version));
    return group;
}

QWidget* VersionsScreen::versionRow(const cloud::PresetVersion& version) {
    const auto texts = m_container.read(l10n::textsProvider);
    const bool used = inUse(version);
    const bool selected = m_selected == version.version;
    const QDateTime now = util::fromEpochSeconds(m_container.read(state::clockProvider)());
    const QString when = util::fmtWhen(version.createdAt, now);

    auto* text = new QWidget();
    auto* column = ui::columnLayout(text);
    auto* titleLine = ui::rowLayout(nullptr, 8);
    titleLine->addWidget(new ui::KitLabel(when, type::bodyStrong(), &Palette::ink));
    if (used) {
        // This pill is a mark with no tap action, so it is kept from being dimmed as disabled and
        // from being announced as a button.
        auto* pill = new ui::Pill(texts->versionsInUse(), true, {}, true);
        pill->setDimWhenDisabled(false);
        pill->setButtonFlag(false);
        titleLine->addWidget(pill);
    }
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    column->addSpacing(2);

    // The server's document is shown only as far as the engine reads it.
    const std::optional<engine::Timeline> timeline = state::tryExpand(version.definition);
    QStringList facts = {texts->versionsVersion(version.version),
                         QString::fromStdString(version.name)};
    // A readable version gets three facts, its number, name and total length, and the strip below.
    // One the engine cannot expand keeps the first two and has no strip, but can still be
    // selected.
    if (timeline) facts << common::totalLabel(*texts, *timeline);
    auto* caption =
        new ui::KitLabel(facts.join(QStringLiteral(" · ")), type::caption(), &Palette::inkSoft);
    column->addWidget(caption);
    if (timeline) {
        column->addSpacing(8);
        auto* strip = new ui::RhythmStrip();
        strip->setModel(
            std::make_shared<const ui::StripModel>(ui::StripModel::fromTimeline(*timeline)));
        strip->setOptions({.size = ui::StripSize::micro});
        column->addWidget(strip);
    }

    auto* mark = new ui::FocusIcon(selected ? ui::FocusIcons::check : ui::FocusIcons::chevron, 24);
    mark->setColorRole(selected ? &Palette::ink : &Palette::inkSoft);
    // The number is copied for the tap handler because the version reference points into a list
    // that a refresh replaces.
    const int64_t number = version.version;
    auto* row = new ui::ListRow(
        {text, mark}, [this, number] { select(number); }, std::nullopt,
        used ? texts->versionsRowLabelInUse(when, number) : texts->versionsRowLabel(when, number));
    // The text takes all spare width, which pushes the mark to the row's far edge.
    row->row()->setStretch(0, 1);
    ui::setAccessibleSelected(row, selected);
    m_rows.push_back(row);
    return row;
}

void VersionsScreen::renderFooter() {
    if (!m_footer) return;
    const bool shown = m_preset && !m_versions.empty();
    m_footer->setVisible(shown);
    // The widget around the footer is hidden with it, so that no empty bar stays at the bottom.
    if (m_footer->parentWidget()) m_footer->parentWidget()->setVisible(shown);
    const cloud::PresetVersion* version = selectedVersion();
    m_pick->setVisible(!version);
    // A document the engine refuses is neither copied nor restored.
    const bool readable = version && state::tryExpand(version->definition).has_value();
    // An empty function is what turns a button off. The version in use can still be copied, but
    // not restored, since that would put the same document back.
    m_copy->setOnTap(readable && !m_busy ? std::function<void()>([this] { makeCopy(); })
                                         : std::function<void()>());
    // Dereferencing the version is sound here because readable is true only when one is selected.
    m_restore->setOnTap(readable && !m_busy && !inUse(*version)
                            ? std::function<void()>([this] { common::launch(this, restore()); })
                            : std::function<void()>());
}

void VersionsScreen::tryAgain() {
    // Invalidating is enough: m_watch watches this entry, so the new state comes back through its
    // callback and is drawn there.
    m_container.invalidate(cloud::presetVersionsProvider(m_id));
}

QCoro::Task<> VersionsScreen::syncNow() {
    // The container and id are copied out first because the screen may be closed during the sync;
    // after the wait no member is touched. If the sync throws, the list is not asked again.
    platform::ProviderContainer* container = &m_container;
    const std::string id = m_id;
    const VersionsScreenParts parts = container->read(versionsScreenPartsProvider);
    if (parts.syncNow) co_await parts.syncNow(*container);
    container->invalidate(cloud::presetVersionsProvider(id));
}

QCoro::Task<> VersionsScreen::restore() {
    const cloud::PresetVersion* selected = selectedVersion();
    // The footer offers this only when it applies, but the method is public, so the conditions are
    // tested again before anything starts.
    if (m_busy || !m_preset || !selected || inUse(*selected)) co_return;
    QPointer<VersionsScreen> self(this);
    platform::ProviderContainer* container = &m_container;
    // The version, id and document are copied because the watcher may replace m_versions and
    // m_preset during any of the waits below. What gets restored is the version selected at the
    // tap.
    const cloud::PresetVersion version = *selected;
    const std::string id = m_id;
    const Json current = m_preset->definition();
    setBusy(true);
    try {
        const bool kept = co_await currentIsKept(container, id, current);
        // After each wait the screen may be gone, so self is tested before any member is used.
        if (!self) co_return;
        if (!kept) {
            const auto texts = container->read(l10n::textsProvider);
            ui::SheetBuilder builder = [texts](const ui::SheetHandle& handle) {
                return notKeptSheet(*texts, handle);
            };
            const std::optional<bool> answer = co_await ui::awaitFocusSheet<bool>(this, builder);
            if (!self) co_return;
            // Closing the sheet without an answer gives no value and counts as keeping the current
            // document.
            if (!answer.value_or(false)) {
                setBusy(false);
                co_return;
            }
        }
        const state::PresetActions actions = container->read(state::presetActionsProvider);
        co_await cloud::restoreVersion(actions, id, version);
        // If the screen was closed meanwhile the restore has still been made; only the toast and
        // the step back are left out.
        if (!self) co_return;
        const auto texts = container->read(l10n::textsProvider);
        const QDateTime now = util::fromEpochSeconds(container->read(state::clockProvider)());
        ui::showToast(this, texts->versionsRestored(util::fmtWhen(version.createdAt, now)),
                      std::nullopt, false, ui::FocusIcons::history);
        // The busy flag is cleared before going back, since leaving may take this screen away.
        setBusy(false);
        m_navigation.back();
    } catch (...) {
        // The restore ends quietly; the screen stays as it was.
        if (self) self->setBusy(false);
    }
}

void VersionsScreen::makeCopy() {
    const cloud::PresetVersion* version = selectedVersion();
    if (!m_preset || !version || m_busy) return;
    const auto texts = m_container.read(l10n::textsProvider);
    // Nothing is stored here; the draft is handed to the save screen. Its name and document come
    // from the version, but its colour and icon from the preset as it is now.
    m_navigation.pushWith(
        QStringLiteral("/save"),
        common::Draft(std::nullopt,
                      texts->versionsCopyOf(QString::fromStdString(version->name)).toStdString(),
                      makeJson(version->definition), m_preset->color(), m_preset->icon()));
}

QWidget* versionsPage(const platform::ScreenContext& ctx) {
    return new VersionsScreen(ctx.container, common::routerNavigation(ctx.router),
                              ctx.match.param(QStringLiteral("id")).toStdString());
}

}  // namespace quill::features::presets
