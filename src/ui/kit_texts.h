#pragma once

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

// A short length: seconds under a minute, else rounded to the minute ("25 min",
// "1 h", "1 h 05"), with the unit words of the current catalogue.
QString fmtShort(double seconds);
// A length with hours, minutes and seconds ("1 h 05 min 30 s").
QString fmtDuration(double seconds);

}  // namespace quill::ui
