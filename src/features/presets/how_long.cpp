/*
 * Works out which plan a preset starts with once a length or an end time is picked. The pick
 * methods record the choice and refresh derives the plan and its timeline from it, which the
 * captions then describe. A set end time takes precedence over the chosen length, and because it
 * depends on the clock, startPlan fits the document again at the moment of starting.
 */
#include "features/presets/how_long.h"

#include "editing/fit.h"
#include "engine/params.h"
#include "l10n/l10n.h"
#include "state/try_expand.h"
#include "util/format.h"

#include <algorithm>
#include <cmath>

namespace quill::features::presets {

QString pad2(int n) {
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

QString endTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    // Qt writes the AM/PM marker as "AP", "ap" or "a", so "h:mm AP" matches and "HH:mm" does not.
    const bool twelve = format.contains(QLatin1Char('a'), Qt::CaseInsensitive);
    return twelve ? QStringLiteral("h:mm AP") : QStringLiteral("HH:mm");
}

std::vector<int64_t> offeredLengths(const JsonPtr& document) {
    if (!document) return {};
    try {
        if (!engine::paramsOf(*document).empty()) return {};
        return editing::lengthChoices(document);
    } catch (const engine::SeqError&) {
        return {};
    }
}

HowLongModel::HowLongModel(JsonPtr document, std::string name, const std::vector<int64_t>& choices)
    : m_document(std::move(document)), m_name(std::move(name)) {
    const auto timeline = state::tryExpand(*m_document);
    m_saved = timeline ? timeline->total : 0;
    m_length = m_saved;
    m_lengths = choices;
    // Sorting must come first, as unique drops only neighbouring duplicates. Choices 1500 and 3000
    // with a saved 1800 give 1500, 1800, 3000.
    m_lengths.push_back(m_saved);
    std::sort(m_lengths.begin(), m_lengths.end());
    m_lengths.erase(std::unique(m_lengths.begin(), m_lengths.end()), m_lengths.end());
    refresh();
}

void HowLongModel::pickLength(int64_t seconds) {
    m_length = seconds;
    m_endTime.reset();
    refresh();
}

QTime HowLongModel::initialEndTime(double now) const {
    if (m_endTime) return *m_endTime;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(std::llround(now * 1000.0));
    // QTime wraps at midnight: 23:30 plus 3600 seconds gives 00:30. The remainder by one day keeps
    // the cast to int in range.
    const QTime t = at.time().addSecs(static_cast<int>(m_saved % 86400));
    return QTime(t.hour(), t.minute());
}

void HowLongModel::pickEnd(QTime time, double now) {
    const QDate day = QDateTime::fromMSecsSinceEpoch(std::llround(now * 1000.0)).date();
    m_endTime = QTime(time.hour(), time.minute());
    m_end = QDateTime(day, *m_endTime);
    m_fitted = editing::fitToEnd(m_document, m_end, now);
    refresh();
}

JsonPtr HowLongModel::startPlan(double now) {
    // A plan chosen by length does not depend on the clock and is handed on as it stands.
    if (!m_endTime) return m_plan;
    m_fitted = editing::fitToEnd(m_document, m_end, now);
    refresh();
    // Returns the fit and not m_plan, which falls back to the stored document when nothing fits;
    // null tells the caller not to start.
    return m_fitted;
}

void HowLongModel::refresh() {
    JsonPtr plan;
    if (m_endTime) {
        plan = m_fitted ? m_fitted : m_document;
    } else if (m_length == m_saved) {
        plan = m_document;
    } else {
        // A thrown error and a null result end the same way: the stored document is shown.
        try {
            plan = editing::fitToLength(m_document, m_length);
        } catch (const engine::SeqError&) {
            plan = nullptr;
        }
        if (!plan) plan = m_document;
    }
    // Compares pointers, so the document is expanded again only when another object takes its
    // place.
    if (plan != m_plan) {
        m_plan = plan;
        m_timeline = state::tryExpand(*m_plan);
    }
}

QString HowLongModel::endPillLabel(const l10n::AppLocalizations& t) const {
    const auto* texts = &t;
    if (!m_endTime) return texts->presetEndByPick();
    return texts->presetEndByTime(pad2(m_endTime->hour()) + QLatin1Char(':') +
                                  pad2(m_endTime->minute()));
}

QString HowLongModel::caption(const l10n::AppLocalizations& t) const {
    const auto* texts = &t;
    const QString name = QString::fromStdString(m_name);
    if (!m_endTime) {
        if (m_length == m_saved) return texts->presetSavedLength();
        return m_length > m_saved ? texts->presetStretchToFit() : texts->presetShrinkToFit();
    }
    if (!m_fitted) return texts->presetTooLittleTime(name);
    const int64_t total = m_timeline ? m_timeline->total : 0;
    return total > m_saved ? texts->presetStretchToEnd() : texts->presetShrinkToEnd();
}

}  // namespace quill::features::presets
