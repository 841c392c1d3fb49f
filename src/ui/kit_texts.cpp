/*
 * Each function fetches the current localizations object and asks it for one message, passing
 * counts, lengths and topics through as arguments. Nothing is kept between calls, so a string
 * already handed out keeps its old language until the caller asks again. Only presetIconLabel
 * chooses between messages, by the icon name it is given.
 */
#include "ui/kit_texts.h"

#include "l10n/l10n.h"

#include <cmath>

namespace quill::ui::kit_text {

namespace {
// Shared ownership keeps the catalogue alive while a caller reads from it, even if another becomes
// current.
std::shared_ptr<const l10n::AppLocalizations> texts() {
    return l10n::current();
}
}  // namespace

QString back() {
    return texts()->uiBack();
}
QString less() {
    return texts()->uiLess();
}
QString more() {
    return texts()->uiMore();
}
QString nothingYet() {
    return texts()->commonNothingYet();
}
QString gotIt() {
    return texts()->infoGotIt();
}
QString cue() {
    return texts()->alarmCue();
}
QString unitHour() {
    return texts()->unitHour();
}
QString unitMinute() {
    return texts()->unitMinute();
}
QString unitSecond() {
    return texts()->unitSecond();
}
QString infoAbout(const QString& topic) {
    return texts()->infoAbout(topic);
}
QString stripLabel(int count, const QString& total) {
    return texts()->uiStripLabel(count, total);
}
QString stripLabelRunning(int count, const QString& total) {
    return texts()->uiStripLabelRunning(count, total);
}
QString stripTarget(const QString& length) {
    return texts()->uiStripTarget(length);
}

QString presetIconLabel(const QString& icon) {
    // One handle serves the whole chain of comparisons. They are exact and case-sensitive, so
    // "moon" gives the night label while "Moon" or an empty name falls through to the last line.
    const auto t = texts();
    if (icon == QLatin1String("timer")) return t->presetIconTimer();
    if (icon == QLatin1String("edit")) return t->presetIconWriting();
    if (icon == QLatin1String("keyboard")) return t->presetIconTyping();
    if (icon == QLatin1String("web")) return t->presetIconScreen();
    if (icon == QLatin1String("headphones")) return t->presetIconListening();
    if (icon == QLatin1String("music")) return t->presetIconMusic();
    if (icon == QLatin1String("ambient")) return t->presetIconSound();
    if (icon == QLatin1String("water")) return t->presetIconWater();
    if (icon == QLatin1String("moon")) return t->presetIconNight();
    if (icon == QLatin1String("flag")) return t->presetIconGoal();
    if (icon == QLatin1String("calendar")) return t->presetIconPlan();
    if (icon == QLatin1String("eye")) return t->presetIconReading();
    return t->presetIconNone();
}

}  // namespace quill::ui::kit_text
