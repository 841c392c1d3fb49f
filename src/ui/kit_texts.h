#pragma once

#include <QString>

#include <functional>

// The fixed texts of the kit's own controls (back, more, less, the strip's labels,
// the explanation sheet's button, ...). They default to English; the start-up code
// points them at the current catalogue with `setKitTexts`. UI thread only.
namespace quill::ui {

struct KitTexts {
    QString back = QStringLiteral("Back");
    QString less = QStringLiteral("Less");
    QString more = QStringLiteral("More");
    QString nothingYet = QStringLiteral("Nothing here yet");
    QString gotIt = QStringLiteral("Got it");
    QString cue = QStringLiteral("Cue");
    QString unitHour = QStringLiteral("h");
    QString unitMinute = QStringLiteral("min");
    QString unitSecond = QStringLiteral("s");
    std::function<QString(const QString& topic)> infoAbout;
    // Accessibility label of a strip: the number of periods and the total length.
    std::function<QString(int count, const QString& total)> stripLabel;
    std::function<QString(int count, const QString& total)> stripLabelRunning;
    std::function<QString(const QString& length)> stripTarget;
    // Label of a preset icon name ("moon" -> "Night"; unknown names -> "No icon").
    std::function<QString(const QString& icon)> presetIconLabel;
};

// The texts in force.
const KitTexts& kitTexts();
// Replaces the texts; unset routines keep their English defaults.
void setKitTexts(KitTexts texts);

// A short length: seconds under a minute, else rounded to the minute ("25 min",
// "1 h", "1 h 05"). Uses the unit words of the texts in force.
QString fmtShort(double seconds);
// A length with hours, minutes and seconds ("1 h 05 min 30 s").
QString fmtDuration(double seconds);

}  // namespace quill::ui
