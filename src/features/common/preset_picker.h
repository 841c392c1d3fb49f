#pragma once

#include "state/stored_preset.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace quill::ui {
class SheetHandle;
}

// The sheet that picks one of the stored presets (the Plan tab's "add" and the fit
// planner's preset). UI thread only.
namespace quill::features::common {

struct PresetPickerOptions {
    QString title;
    // The second line of each row.
    std::function<QString(const state::StoredPreset&)> caption;
    // Shown instead of the list when there are no presets; none: an empty list.
    std::optional<QString> emptyNote;
};

// The sheet's content: the title, then one row per preset, which closes `handle`
// with that preset. Names are plain text.
QWidget* presetPickerSheet(const ui::SheetHandle& handle,
                           const std::vector<state::StoredPreset>& presets,
                           const PresetPickerOptions& options);

}  // namespace quill::features::common
