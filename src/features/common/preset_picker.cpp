/*
 * Builds the body of a sheet that lists stored presets under a title; a tap on a row closes the
 * sheet with that preset as its result.
 */
#include "features/common/preset_picker.h"

#include "ui/banners.h"
#include "ui/focus_icons.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"

namespace quill::features::common {

QWidget* presetPickerSheet(const ui::SheetHandle& handle,
                           const std::vector<state::StoredPreset>& presets,
                           const PresetPickerOptions& options) {
    QList<QWidget*> children{new ui::SheetTitle(options.title)};
    // Without an empty note, an empty list shows a group with no rows.
    if (presets.empty() && options.emptyNote) {
        children << new ui::EmptyNote(ui::FocusIcons::timer, std::nullopt, *options.emptyNote);
    } else {
        auto* group = new ui::ListGroup();
        for (const auto& preset : presets) {
            // Each row captures its own copy of the preset, so it does not depend on the caller's
            // vector.
            group->addRow(new ui::NavRow(std::nullopt, QString::fromStdString(preset.name()),
                                         options.caption ? options.caption(preset) : QString(),
                                         std::nullopt, [handle, preset] { handle.close(preset); }));
        }
        children << group;
    }
    return ui::column(children, {.spacing = 12});
}

}  // namespace quill::features::common
