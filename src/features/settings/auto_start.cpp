/*
 * Shows a page with two rows, one for an NFC sticker and one for connecting headphones, and runs a
 * coroutine flow for each. The consumer builds the page anew whenever the texts, the settings or
 * the stored presets change. Both flows first ask for a preset through pickPreset(): the sticker
 * flow then opens a second sheet and stores nothing, while the headphones flow asks for a
 * permission and writes the preset's id to the settings, which brings the page up to date. The
 * user may leave during any wait, so the flows check that the screen still exists before they use
 * it again.
 */
#include "features/settings/auto_start.h"

#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/screen_actions.h"
#include "features/common/shared_views.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "run/followers.h"
#include "state/app_state.h"
#include "state/describe.h"
#include "state/settings_notifier.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/toast.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quill::features::settings {

namespace {

// The sticker sheet: the preset it would start and what the phone answers.
QWidget* stickerSheet(platform::ProviderContainer* c, const ui::SheetHandle& handle,
                      const QString& name) {
    const auto texts = c->read(l10n::textsProvider);
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 0, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(
        new ui::SheetTitle(texts->autoStartWriteTo(), texts->autoStartStickerStarts(name)));
    auto* status =
        new ui::KitLabel(texts->autoStartHold(), theme::FocusType::body(), &theme::Palette::ink);
    auto* row = new ui::ListRow({new ui::FocusIcon(ui::FocusIcons::radio, 22), status});
    row->row()->setStretch(1, 1);
    layout->addWidget(new ui::ListGroup({row}));
    layout->addWidget(new ui::QuietButton(texts->commonDone(), [handle] { handle.dismiss(); }));
    // The sheet can be closed before the service answers, so the coroutine below watches the label
    // through a guarded pointer and gives up once it is gone.
    QPointer<ui::KitLabel> shown(status);
    common::launch(
        content, [](platform::ProviderContainer* c, QPointer<ui::KitLabel> shown) -> QCoro::Task<> {
            const quill::run::NfcState nfc = co_await c->read(quill::run::autoStartProvider)->nfc();
            if (!shown) co_return;
            // The text set above stays when NFC is present. The texts are read again here because
            // the language may have changed during the wait.
            if (!nfc.present) shown->setText(c->read(l10n::textsProvider)->autoStartNoNfc());
        }(c, shown));
    return content;
}

}  // namespace

std::optional<state::StoredPreset> headphonesPreset(
    const std::optional<std::string>& id, const std::vector<state::StoredPreset>& presets) {
    if (!id) return std::nullopt;
    // A preset with the right id but no timeline is passed over, so the screen shows "Off" for it
    // although its id is still in the settings.
    for (const auto& p : presets)
        if (p.id() == *id && p.timeline()) return p;
    return std::nullopt;
}

QCoro::Task<std::optional<PresetPick>> pickPreset(
    QWidget* context, std::shared_ptr<const l10n::AppLocalizations> texts,
    std::vector<state::StoredPreset> presets, QString title, std::optional<QString> subtitle,
    bool offerOff) {
    // Everything is captured by value, so the builder and the row handlers do not depend on this
    // coroutine's locals.
    ui::SheetBuilder builder = [=](const ui::SheetHandle& handle) -> QWidget* {
        auto* content = new QWidget();
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(20, 0, 20, 20);
        layout->setSpacing(12);
        layout->addWidget(new ui::SheetTitle(title, subtitle));
        QList<QWidget*> rows;
        if (offerOff) {
            // There are two layers of optional. "Off" closes with a result that holds no preset,
            // while dismissing the sheet gives no result at all, so callers must test the outer
            // layer before the inner one.
            rows.push_back(new ui::NavRow(std::nullopt, texts->commonOff(), std::nullopt,
                                          std::nullopt, [handle] { handle.close(PresetPick{}); }));
        }
        for (const auto& p : presets) {
            // The same test as in headphonesPreset(), so a preset that can be picked here is also
            // one that can be found again by its id.
            if (!p.timeline()) continue;
            rows.push_back(new ui::NavRow(std::nullopt, QString::fromStdString(p.name()),
                                          state::describe(p.definition()), std::nullopt,
                                          [handle, p] { handle.close(PresetPick{p}); }));
        }
        layout->addWidget(new ui::ListGroup(rows));
        return content;
    };
    co_return co_await ui::awaitFocusSheet<PresetPick>(context, std::move(builder));
}

AutoStartScreen::AutoStartScreen(platform::ProviderContainer& container,
                                 std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_container(container) {
    // The host stays for the life of the screen; each pass of the consumer clears its layout and
    // fills it again.
    QWidget* host = common::hostIn(this);
    QLayout* hostLayout = host->layout();
    m_consumer.emplace(container, [this, hostLayout, onBack](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        const auto settings = ref.watch(state::settingsProvider);
        const auto loaded = ref.watch(state::presetsProvider);
        std::vector<state::StoredPreset> stored;
        // Both the pointer and what it points to can be null, for instance before the presets have
        // loaded. The list is then empty and the headphones row reads "Off" until a later pass.
        if (const auto* p = loaded.valueOrNull(); p && *p) stored = **p;
        common::clearLayout(hostLayout);
        const auto offered = headphonesPreset(settings->headphonesPreset, stored);
        // The caption needs something to name even when no preset is set, so it falls back to a
        // general word, while the row's value says "Off".
        const QString name =
            offered ? QString::fromStdString(offered->name()) : texts->autoStartIt();
        // Set anew on each pass, because the row that stickerRow() gave out before has just been
        // cleared away.
        m_sticker = new ui::NavRow(ui::FocusIcons::radio, texts->autoStartWriteSticker(),
                                   texts->autoStartWriteStickerCaption(), std::nullopt,
                                   [this] { common::launch(this, stickerFlow()); });
        auto* headphones =
            new ui::NavRow(ui::FocusIcons::headphones, texts->autoStartWhenHeadphones(),
                           texts->autoStartHeadphonesCaption(name),
                           offered ? QString::fromStdString(offered->name()) : texts->commonOff(),
                           [this] { common::launch(this, headphonesFlow()); });
        hostLayout->addWidget(new common::ScreenWithFooter(
            new ui::TopBar(texts->autoStartTitle(), {}, onBack),
            {common::pageColumn(
                {new ui::SectionLabel(texts->autoStartNfc()), new ui::ListGroup({m_sticker}),
                 new ui::SectionLabel(texts->autoStartHeadphones()),
                 new ui::ListGroup({headphones}),
                 new ui::KitLabel(texts->autoStartNotOffered(), theme::FocusType::caption(),
                                  &theme::Palette::inkSoft)},
                12)}));
    });
}

AutoStartScreen::~AutoStartScreen() = default;

// Read when a flow starts, so the picker offers the presets of that moment. The result is a copy
// and does not change while the picker is open.
std::vector<state::StoredPreset> AutoStartScreen::presets() const {
    const auto loaded = m_container.read(state::presetsProvider);
    if (const auto* p = loaded.valueOrNull(); p && *p) return **p;
    return {};
}

QCoro::Task<> AutoStartScreen::stickerFlow() {
    QPointer<AutoStartScreen> self(this);
    platform::ProviderContainer* c = &m_container;
    const auto texts = c->read(l10n::textsProvider);
    QString title = texts->autoStartWhichSticker();
    std::optional<QString> subtitle;
    const auto pick = co_await pickPreset(this, texts, presets(), title, subtitle, false);
    // The checks run from the outside in: the screen is gone, the picker was dismissed, or no
    // preset was chosen. "Off" is not offered here, but the last check must hold before the preset
    // is dereferenced below.
    if (!self || !pick || !*pick) co_return;
    const QString name = QString::fromStdString((*pick)->name());
    // Captures the container and the name but not the screen, as the sheet needs nothing else.
    ui::SheetBuilder builder = [c, name](const ui::SheetHandle& handle) {
        return stickerSheet(c, handle, name);
    };
    (void)co_await ui::awaitFocusSheet<bool>(this, std::move(builder));
}

QCoro::Task<> AutoStartScreen::headphonesFlow() {
    QPointer<AutoStartScreen> self(this);
    platform::ProviderContainer* c = &m_container;
    const auto texts = c->read(l10n::textsProvider);
    QString title = texts->autoStartOfferWhich();
    std::optional<QString> subtitle = texts->autoStartOfferBody();
    const auto pick = co_await pickPreset(this, texts, presets(), title, subtitle, true);
    // Unlike the sticker flow this does not stop when the screen is gone: the rest works through
    // the container, so a choice already made is still stored.
    if (!pick) co_return;
    // Stays empty for "Off", which clears the setting and needs no permission.
    std::optional<std::string> id;
    if (*pick) {
        // Asked for before anything is stored, so a refusal leaves the earlier preset in place.
        // The toast needs the screen as its context and is skipped if the screen has closed.
        const bool granted = co_await c->read(quill::run::autoStartProvider)->requestNearby();
        if (!granted) {
            if (self)
                ui::showToast(self, texts->autoStartNearby(), std::nullopt, false,
                              ui::FocusIcons::headphones);
            co_return;
        }
        id = (*pick)->id();
    }
    // Replaces just this one setting in a copy of the latest settings, so changes made elsewhere
    // during the waits are kept.
    state::SettingsNotifier::Change change = [id](const state::AppSettings& s) {
        state::AppSettings next = s;
        next.headphonesPreset = id;
        return next;
    };
    co_await c->read(state::settingsProvider.notifier()).update(std::move(change));
}

QWidget* autoStartScreen(const platform::ScreenContext& ctx) {
    platform::Router* router = &ctx.router;
    // Going back pops the router, which has to outlive the screen.
    return new AutoStartScreen(ctx.container, [router] { router->pop(); });
}

}  // namespace quill::features::settings
