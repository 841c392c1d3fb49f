#include "ui/kit_texts.h"

#include <QHash>

#include <cmath>

namespace quill::ui {

namespace {

KitTexts withDefaults(KitTexts t) {
    if (!t.infoAbout) t.infoAbout = [](const QString& topic) { return "About " + topic; };
    if (!t.stripLabel)
        t.stripLabel = [](int n, const QString& total) {
            return n == 1 ? QStringLiteral("1 period, %1").arg(total)
                          : QStringLiteral("%1 periods, %2").arg(n).arg(total);
        };
    if (!t.stripLabelRunning)
        t.stripLabelRunning = [](int n, const QString& total) {
            return n == 1 ? QStringLiteral("1 period, %1, in progress").arg(total)
                          : QStringLiteral("%1 periods, %2, in progress").arg(n).arg(total);
        };
    if (!t.stripTarget) t.stripTarget = [](const QString& len) { return len + " target"; };
    if (!t.presetIconLabel)
        t.presetIconLabel = [](const QString& icon) {
            static const QHash<QString, QString> names = {
                {"timer", "Timer"},   {"edit", "Writing"},     {"keyboard", "Typing"},
                {"web", "Screen"},    {"headphones", "Listening"}, {"music", "Music"},
                {"ambient", "Sound"}, {"water", "Water"},      {"moon", "Night"},
                {"flag", "Goal"},     {"calendar", "Plan"},    {"eye", "Reading"}};
            return names.value(icon, QStringLiteral("No icon"));
        };
    return t;
}

KitTexts& current() {
    static KitTexts texts = withDefaults({});
    return texts;
}

QString two(int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

const KitTexts& kitTexts() { return current(); }

void setKitTexts(KitTexts texts) { current() = withDefaults(std::move(texts)); }

QString fmtShort(double seconds) {
    const KitTexts& t = kitTexts();
    const auto whole = static_cast<int64_t>(std::llround(seconds));
    if (whole < 60) return QStringLiteral("%1 %2").arg(whole).arg(t.unitSecond);
    const auto minutes = static_cast<int64_t>(std::floor(seconds / 60.0 + 0.5));
    const int64_t h = minutes / 60, m = minutes % 60;
    if (h == 0) return QStringLiteral("%1 %2").arg(m).arg(t.unitMinute);
    if (m == 0) return QStringLiteral("%1 %2").arg(h).arg(t.unitHour);
    return QStringLiteral("%1 %2 %3").arg(h).arg(t.unitHour, two(m));
}

QString fmtDuration(double seconds) {
    const KitTexts& t = kitTexts();
    const auto whole = static_cast<int64_t>(std::llround(seconds));
    if (whole < 60) return QStringLiteral("%1 %2").arg(whole).arg(t.unitSecond);
    const int64_t h = whole / 3600, m = whole % 3600 / 60, s = whole % 60;
    QString out;
    if (h == 0)
        out = QStringLiteral("%1 %2").arg(m).arg(t.unitMinute);
    else if (m == 0)
        out = QStringLiteral("%1 %2").arg(h).arg(t.unitHour);
    else
        out = QStringLiteral("%1 %2 %3 %4").arg(h).arg(t.unitHour, two(m), t.unitMinute);
    if (s > 0) out += QStringLiteral(" %1 %2").arg(s).arg(t.unitSecond);
    return out;
}

}  // namespace quill::ui
