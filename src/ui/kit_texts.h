#pragma once

#include "util/format.h"

#include <QString>

// The fixed texts of the kit's own controls (back, more, less, the strip's labels,
// the explanation sheet's button, ...), read from the current catalogue at the
// moment a control makes its text, so a change of language shows at once. UI thread.
namespace quill::ui::kit_text {

QString back();
QString less();
QString more();
QString nothingYet();
QString gotIt();
QString cue();
QString unitHour();
QString unitMinute();
QString unitSecond();
// "About {topic}": the label of an info button.
QString infoAbout(const QString& topic);
// A strip's accessibility label: the number of periods and the total length.
QString stripLabel(int count, const QString& total);
QString stripLabelRunning(int count, const QString& total);
// "{length} target", painted at a strip's target mark.
QString stripTarget(const QString& length);
// The label of a preset icon name ("moon" -> "Night"; unknown names -> "No icon").
QString presetIconLabel(const QString& icon);

}  // namespace quill::ui::kit_text

namespace quill::ui {

// The kit shows lengths with the app's formatting helpers.
using util::fmtDuration;
using util::fmtShort;

}  // namespace quill::ui
