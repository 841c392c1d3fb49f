#pragma once

#include "engine/json.h"
#include "engine/types.h"
#include "l10n/app_localizations.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The state of the "How long today?" sheet apart from its widgets: the offered
// lengths, the chosen length or end time, the plan that follows from them and the
// texts that describe it. Times come in from the caller's clock, so a test drives
// it with a fake one. UI thread (texts come from the current catalogue).
namespace quill::features::presets {

// The decimal digits of `n`, padded on the left with "0" to two characters.
QString pad2(int n);

// The display format of the end time picker: a 12-hour clock with AM/PM when the
// locale's short time format has one, else 24 hours.
QString endTimeFormat(const QLocale& locale);

// The lengths the sheet offers for a stored document: the engine's length choices
// when the document declares no parameters and expands, else none (then the
// preset starts without the sheet).
std::vector<int64_t> offeredLengths(const JsonPtr& document);

class HowLongModel {
public:
    // `document` must expand (its total is the saved length).
    HowLongModel(JsonPtr document, std::string name, const std::vector<int64_t>& choices);

    // The pills' lengths: the choices and the saved length, ascending, once each.
    const std::vector<int64_t>& lengths() const { return m_lengths; }
    int64_t saved() const { return m_saved; }
    int64_t length() const { return m_length; }
    const std::optional<QTime>& endTime() const { return m_endTime; }
    bool fits() const { return m_fitted != nullptr; }

    // Chooses a length pill: the end time is cleared.
    void pickLength(int64_t seconds);
    // The time the end picker opens on: the chosen end time, else the time of day
    // of `now` plus the saved length.
    QTime initialEndTime(double now) const;
    // Chooses an end time on the calendar day of `now` (never moved to the next
    // day) and fits the document between `now` and then.
    void pickEnd(QTime time, double now);

    // The document the sheet shows and starts.
    const JsonPtr& plan() const { return m_plan; }
    // Its timeline (none when it does not expand).
    const std::optional<engine::Timeline>& planTimeline() const { return m_timeline; }

    // Whether the pill of `seconds` is the selected one.
    bool selected(int64_t seconds) const { return !m_endTime && seconds == m_length; }
    QString endPillLabel(const l10n::AppLocalizations& texts) const;
    QString caption(const l10n::AppLocalizations& texts) const;
    bool startEnabled() const { return !m_endTime || m_fitted; }

    // What Start hands on at `now`: with an end time the document fitted again
    // from `now` (time passed while the sheet was open), else the plan. None when
    // the end time no longer leaves room; the model then shows that.
    JsonPtr startPlan(double now);

private:
    void refresh();

    JsonPtr m_document;
    std::string m_name;
    int64_t m_saved = 0;
    std::vector<int64_t> m_lengths;
    int64_t m_length = 0;
    std::optional<QTime> m_endTime;
    QDateTime m_end;
    JsonPtr m_fitted;
    JsonPtr m_plan;
    std::optional<engine::Timeline> m_timeline;
};

}  // namespace quill::features::presets
