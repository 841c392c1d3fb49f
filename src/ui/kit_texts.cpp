#include "ui/kit_texts.h"

#include "l10n/l10n.h"

#include <cmath>

namespace quill::ui::kit_text {

namespace {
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

namespace quill::ui {

namespace {
QString two(int64_t n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
}  // namespace

QString fmtShort(double seconds) {
    const auto whole = static_cast<int64_t>(std::llround(seconds));
    if (whole < 60) return QStringLiteral("%1 %2").arg(whole).arg(kit_text::unitSecond());
    const auto minutes = static_cast<int64_t>(std::floor(seconds / 60.0 + 0.5));
    const int64_t h = minutes / 60, m = minutes % 60;
    if (h == 0) return QStringLiteral("%1 %2").arg(m).arg(kit_text::unitMinute());
    if (m == 0) return QStringLiteral("%1 %2").arg(h).arg(kit_text::unitHour());
    return QStringLiteral("%1 %2 %3").arg(h).arg(kit_text::unitHour(), two(m));
}

QString fmtDuration(double seconds) {
    const auto whole = static_cast<int64_t>(std::llround(seconds));
    if (whole < 60) return QStringLiteral("%1 %2").arg(whole).arg(kit_text::unitSecond());
    const int64_t h = whole / 3600, m = whole % 3600 / 60, s = whole % 60;
    QString out;
    if (h == 0)
        out = QStringLiteral("%1 %2").arg(m).arg(kit_text::unitMinute());
    else if (m == 0)
        out = QStringLiteral("%1 %2").arg(h).arg(kit_text::unitHour());
    else
        out = QStringLiteral("%1 %2 %3 %4")
                  .arg(h)
                  .arg(kit_text::unitHour(), two(m), kit_text::unitMinute());
    if (s > 0) out += QStringLiteral(" %1 %2").arg(s).arg(kit_text::unitSecond());
    return out;
}

}  // namespace quill::ui
