/*
 * Lets the user name a draft, pick its colour and icon, and store it as a preset. The name field
 * and the two picker slots are made once in the constructor and placed again in each frame that
 * build makes, so a change of language keeps what was typed and chosen. A pick changes only
 * m_color or m_icon and redraws the pickers. Nothing is stored until save, a coroutine that can
 * outlast the screen and so works from copies.
 */
#include "features/presets/save_screen.h"

#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/shared_views.h"
#include "l10n/texts_entry.h"
#include "platform/location.h"
#include "run/followers.h"
#include "state/preset_actions.h"
#include "state/try_expand.h"
#include "theme/focus_context.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/preset_icons.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/strip_model.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace quill::features::presets {

using theme::Palette;
namespace type = theme::FocusType;

// "  Deep work " gives "Deep work", while three blanks trim to nothing and give draftName, which
// is returned as it stands, untrimmed.
std::string savedName(const QString& typed, const std::string& draftName) {
    const QString trimmed = typed.trimmed();
    return trimmed.isEmpty() ? draftName : trimmed.toStdString();
}

// The colour and icon are read from m_draft, because the draft parameter has been moved from by
// then. This relies on m_draft being declared before them in the class.
SaveScreen::SaveScreen(platform::ProviderContainer& container, common::Navigation navigation,
                       common::Draft draft, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_navigation(std::move(navigation)),
      m_draft(std::move(draft)),
      m_color(QString::fromStdString(m_draft.color())),
      m_icon(QString::fromStdString(m_draft.icon())) {
    m_name = new ui::FocusInput({});
    m_name->setText(QString::fromStdString(m_draft.name()));
    m_colorSlot = new QWidget();
    ui::columnLayout(m_colorSlot, ui::kStyleSpacing);
    m_iconSlot = new QWidget();
    ui::columnLayout(m_iconSlot, ui::kStyleSpacing);
    m_root = ui::columnLayout(this);
    // Comes last because build needs the name field, both slots and m_root. Watching textsProvider
    // is what runs build again after a change of language.
    m_consumer.emplace(container,
                       [this](platform::Ref& ref) { build(*ref.watch(l10n::textsProvider)); });
}

void SaveScreen::build(const l10n::AppLocalizations& t) {
    const auto* texts = &t;
    // The pickers name their choices in the language too; they show the same choice.
    rebuildPickers();
    // A draft that does not expand (a copied version the engine cannot read) shows
    // "–" and no strip rather than failing.
    const std::optional<engine::Timeline> timeline = state::tryExpand(m_draft.definition());

    auto* previewHead = new QWidget();
    auto* headRow = ui::rowLayout(previewHead, ui::kStyleSpacing);
    headRow->addWidget(new ui::KitLabel(texts->presetPreview(), type::caption(), &Palette::inkSoft),
                       1);
    headRow->addWidget(
        new ui::KitLabel(common::totalLabel(t, timeline), type::numeralSm(), &Palette::ink));
    QList<QWidget*> preview{previewHead};
    if (timeline) {
        auto* strip = new ui::RhythmStrip();
        strip->setModel(
            std::make_shared<const ui::StripModel>(ui::StripModel::fromTimeline(*timeline)));
        strip->setOptions({.size = ui::StripSize::run});
        preview.push_back(strip);
    }

    QWidget* body = common::pageColumn(
        {new ui::FocusCard(preview, 12, 16), new ui::Field(texts->commonName(), m_name),
         new ui::Field(texts->presetColourOnHome(), m_colorSlot),
         new ui::Field(texts->presetIcon(), m_iconSlot)},
        16);

    auto* saveButton = new ui::PrimaryButton(
        texts->presetSavePreset(), [this] { common::launch(this, save()); }, ui::FocusIcons::check);
    // The new frame takes the name field and the pickers in before the old one goes.
    common::replaceFrame(
        m_root, m_frame,
        new common::ScreenWithFooter(
            new ui::TopBar(texts->presetSaveAs(), {}, [this] { m_navigation.back(); }), {body},
            new ui::Footer({saveButton})));
}

void SaveScreen::pickColor(const QString& color) {
    if (color == m_color) return;
    m_color = color;
    // The icon picker is given the colour too, so a new colour has to rebuild it along with the
    // swatches.
    rebuildPickers();
}

void SaveScreen::pickIcon(const QString& icon) {
    if (icon == m_icon) return;
    m_icon = icon;
    rebuildPickers();
}

void SaveScreen::rebuildPickers() {
    // The pickers show what they are given; a choice rebuilds them (the name field
    // is outside and keeps what is typed).
    auto replace = [](QWidget* slot, QWidget* content) {
        // The slot itself stays and only its content changes, so the field around it in the frame
        // needs no rebuilding.
        QLayout* layout = slot->layout();
        common::clearLayout(layout);
        layout->addWidget(content);
    };
    replace(m_colorSlot,
            new ui::SwatchRow(m_color, [this](const QString& name) { pickColor(name); }));
    replace(m_iconSlot, new ui::PresetIconPicker(m_icon, m_color,
                                                 [this](const QString& name) { pickIcon(name); }));
}

QCoro::Task<> SaveScreen::save() {
    // A second tap while the preset is being stored ends here, so one draft is not stored twice.
    if (m_saving) co_return;
    m_saving = true;
    QPointer<SaveScreen> self(this);
    // The container outlives the screen, which may be closed while the preset is stored.
    platform::ProviderContainer* container = &m_container;
    const state::PresetActions actions = container->read(state::presetActionsProvider);
    // Decided before the first wait, like the copies below: m_draft, m_color and the name field
    // may be gone with the screen afterwards.
    const bool isNew = !m_draft.id().has_value();
    state::PresetActions::SaveOptions options{
        .color = m_color.toStdString(), .icon = m_icon.toStdString(), .id = m_draft.id()};
    Json definition = m_draft.definition();
    std::string name = savedName(m_name->text(), m_draft.name());
    std::string id;
    try {
        auto saving = actions.save(std::move(definition), std::move(name), std::move(options));
        id = co_await std::move(saving);
    } catch (...) {
        // Clearing the flag lets the user try again after a failed store. The exception goes on to
        // whoever runs the task.
        if (self) self->m_saving = false;
        throw;
    }
    // Only a draft without an id counts as a created preset. The count goes through the local
    // container pointer, so it is made even when the screen closed during the store.
    if (isNew) {
        auto counting = container->read(quill::run::usageCountsProvider)->record("preset_created");
        co_await std::move(counting);
    }
    // With the screen gone the preset stays stored, but nothing is navigated.
    if (!self) co_return;
    self->m_saving = false;
    // The new preset's screen, with the tab's root under it.
    const common::Navigation navigation = self->m_navigation;
    // Goes back one step at a time until the root, so twice from a page two levels deep; the limit
    // of 64 ends the loop even if canGoBack stays true. The local copy of the navigation is used
    // because going back may destroy the screen that owns m_navigation.
    for (int i = 0; i < 64 && navigation.canGoBack(); ++i) navigation.back();
    navigation.pushTo(
        platform::Location::of({QStringLiteral("preset"), QString::fromStdString(id)}).toString());
}

}  // namespace quill::features::presets
