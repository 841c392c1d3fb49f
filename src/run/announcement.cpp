/*
 * Turns the step from one run state to the next into at most one sentence to speak. announcement()
 * first settles a finished, paused or ended session, then hands a changed period index to
 * newPeriod and an unchanged one that is not waiting to samePeriod; the start of waiting it
 * answers itself. Nothing is kept between calls, so the caller must pass the state of its last
 * call as previous, or a change is missed or told twice. Period lengths are rounded before they
 * are put into words, a cue's length is not.
 */
#include "run/announcement.h"

#include "engine/rounding.h"
#include "l10n/l10n.h"

#include <QStringList>

namespace quill::run {
namespace {

// Events seen this late are stale and not announced.
constexpr double kFresh = 3.0;

QString nameOf(const engine::Period& period, const l10n::AppLocalizations& texts) {
    return l10n::periodName(QString::fromStdString(period.kind),
                            QString::fromStdString(period.label), &texts);
}

std::optional<QString> newPeriod(const engine::Period& period, const engine::RunState& current,
                                 const l10n::AppLocalizations& texts) {
    if (current.elapsed >= kFresh) return std::nullopt;
    const QString name = nameOf(period, texts);
    const QString text =
        period.open
            ? texts.voiceCountingUp(name)
            : texts.voicePeriodLength(name, spokenDuration(roundedLength(period.duration), texts));
    // The finished text goes inside the round sentence only from two rounds up; a missing round
    // number counts as 1.
    if (period.of && *period.of > 1)
        return texts.voiceRound(period.round.value_or(1), *period.of, text);
    return text;
}

std::optional<QString> samePeriod(const engine::Period& period, const engine::RunState& previous,
                                  const engine::RunState& current,
                                  const l10n::AppLocalizations& texts) {
    const auto& cue = current.cue;
    if (cue && (!previous.cue || previous.cue->index != cue->index)) {
        // The index comes from the state but the cues from the timeline. It is checked before the
        // cast, since a negative value would become a huge size_t.
        if (cue->index < 0 || cue->index >= static_cast<int>(period.cues.size()))
            return std::nullopt;
        const engine::Cue& laid = period.cues[static_cast<size_t>(cue->index)];
        // A cue laid at 60 is still spoken at 62.5 seconds elapsed, but no longer at 63.
        if (current.elapsed - static_cast<double>(laid.at) >= kFresh) return std::nullopt;
        const QString label = cue->label ? QString::fromStdString(*cue->label) : texts.alarmCue();
        // The catalogue keeps the cue-with-length sentence under the period line's key.
        if (cue->mode == engine::CueMode::pause && laid.duration > 0) {
            return texts.voicePeriodLine(label, spokenDuration(laid.duration, texts));
        }
        return texts.voiceCue(label);
    }
    if (!cue && previous.cue && previous.cue->mode == engine::CueMode::pause) {
        // The current state no longer holds the cue, so its end is judged by what was left when it
        // was last seen: 1.2 seconds gives the sentence, 40 seconds gives none.
        if (previous.cue->remaining < kFresh)
            return texts.voiceBackTo(nameOf(period, texts).toLower());
        return std::nullopt;
    }
    if (period.open) {
        const auto planned = static_cast<double>(period.duration);
        // Only the step across the planned length speaks: with 1500 planned, 1499.6 to 1500.1
        // does, 1500.1 to 1500.6 does not.
        if (previous.elapsed >= planned) return std::nullopt;
        if (current.elapsed >= planned) {
            return texts.voiceSoFar(nameOf(period, texts),
                                    spokenDuration(roundedLength(period.duration), texts));
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> announcement(const engine::Timeline& timeline,
                                    const std::optional<engine::RunState>& previous,
                                    const engine::RunState& current,
                                    const l10n::AppLocalizations& texts) {
    using engine::Status;
    if (!previous) return std::nullopt;
    if (current.status == Status::done) {
        // Judged by the previous state as well: a session that becomes done with 3 seconds or more
        // left ends silently.
        if (previous->status != Status::done && previous->sessionRemaining < kFresh) {
            return texts.voiceSessionDone();
        }
        return std::nullopt;
    }
    if (!current.periodIndex || current.status == Status::paused ||
        current.status == Status::ended) {
        return std::nullopt;
    }
    const int index = *current.periodIndex;
    if (index < 0 || index >= static_cast<int>(timeline.periods.size())) return std::nullopt;
    const engine::Period& period = timeline.periods[static_cast<size_t>(index)];
    const engine::Period* next = index + 1 < static_cast<int>(timeline.periods.size())
                                     ? &timeline.periods[static_cast<size_t>(index) + 1]
                                     : nullptr;

    if (previous->periodIndex != current.periodIndex) return newPeriod(period, current, texts);
    if (current.status != Status::waiting) return samePeriod(period, *previous, current, texts);
    if (previous->status != Status::waiting && current.overtime < kFresh) {
        const QString name = nameOf(period, texts);
        if (!next) return texts.voiceDoneFinish(name);
        return texts.voiceDoneStartNext(name, nameOf(*next, texts).toLower());
    }
    return std::nullopt;
}

QString spokenDuration(int64_t seconds, const l10n::AppLocalizations& texts) {
    QStringList parts;
    const int64_t hours = seconds / 3600;
    if (hours > 0) parts << texts.voiceHours(hours);
    const int64_t minutes = (seconds % 3600) / 60;
    if (minutes > 0) parts << texts.voiceMinutes(minutes);
    const int64_t rest = seconds % 60;
    // Zero needs the extra test, or the result would be empty. 3725 gives 1 hour, 2 minutes and 5
    // seconds; 3600 gives the hour alone.
    if (rest > 0 || seconds == 0) parts << texts.voiceSeconds(rest);
    return parts.join(QLatin1Char(' '));
}

int64_t roundedLength(int64_t seconds) {
    if (seconds <= 59) return seconds;
    // 89 seconds is 1.48 minutes and gives 60; 90 is exactly 1.5 and gives 120.
    return roundHalfAway(static_cast<double>(seconds) / 60.0) * 60;
}

}  // namespace quill::run
