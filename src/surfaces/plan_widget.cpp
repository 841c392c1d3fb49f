/*
 * Turns a run, the coming schedule occurrences and the current time into dated frames that a
 * widget can show one after another without asking again. It collects the moments at which the
 * display could change, works out the state just after them and drops repeats. An unfinished run
 * comes first; without a run, a preview of the first self-starting session stands in from its
 * start. Otherwise the next occurrence is shown, or a prompt when there is none. Texts are fixed
 * at planning time, so a language change needs a new plan.
 */
#include "surfaces/plan_widget.h"

#include "engine/run.h"
#include "l10n/l10n.h"
#include "util/epoch.h"
#include "util/format.h"

#include <QTime>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace quill::surfaces {

namespace {

// With the frame for now and a possible closing frame, a plan has at most 61 frames.
constexpr size_t kSampledFrames = 59;
constexpr int kBoundariesPerRun = 60;
// Midnights are sampled because the day word of a coming session changes there, even when nothing
// else happens.
constexpr int kMidnights = 8;

std::shared_ptr<const l10n::AppLocalizations> texts() {
    return l10n::current();
}

QString nameOf(const engine::Period& p) {
    return l10n::periodName(QString::fromStdString(p.kind), QString::fromStdString(p.label));
}

// Any other kind becomes "custom", so the tone stays within five known values.
std::string toneOf(const std::string& kind) {
    if (kind == "focus" || kind == "short-break" || kind == "long-break" || kind == "transition") {
        return kind;
    }
    return "custom";
}

std::optional<std::string> iconOf(const std::optional<state::StoredPreset>& preset) {
    if (!preset || preset->icon() == "none") return std::nullopt;
    return preset->icon();
}

double secondsOf(const QDateTime& time) {
    return static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0;
}

WidgetFrame prompt(double from) {
    WidgetFrame f;
    f.from = from;
    f.label = texts()->appName();
    f.tone = "muted";
    f.title = texts()->historyStartSession();
    f.caption = texts()->widgetNothingPlanned();
    f.open = WidgetTarget::presets;
    return f;
}

// Ends a plan that was cut short: from here on the widget asks for the app to be opened instead of
// showing a stale state.
WidgetFrame closing(double from) {
    WidgetFrame f;
    f.from = from;
    f.label = texts()->appName();
    f.tone = "muted";
    f.title = texts()->alarmOpenApp();
    f.caption = texts()->widgetToSeeWhere();
    f.open = WidgetTarget::run;
    return f;
}

// Here from dates the frame, while sample is the moment its day word is reckoned from. The caption
// joins only the parts that apply, so it may be empty.
WidgetFrame scheduleFrame(const schedule::Occurrence& occurrence,
                          const std::optional<state::StoredPreset>& preset, double from,
                          double sample) {
    const QDateTime& time = occurrence.at;
    WidgetFrame f;
    f.from = from;
    f.label = texts()->missedWhen(dayWord(time, util::fromEpochSeconds(sample)),
                                  util::fmtTimeOfDay(time));
    f.tone = "focus";
    f.title = preset ? QString::fromStdString(preset->name()) : QString();
    f.open = WidgetTarget::presets;
    f.icon = iconOf(preset);
    QStringList parts;
    if (preset && preset->timeline()) {
        parts << util::fmtShort(static_cast<double>(preset->timeline()->total));
    }
    // The reminder time is counted back from the start: 10 minutes before 09:00 shows 08:50.
    if (occurrence.schedule.remindMinutes) {
        parts << texts()->widgetReminderAt(
            util::fmtTimeOfDay(time.addSecs(-60 * *occurrence.schedule.remindMinutes)));
    }
    if (schedule::startModeOf(occurrence.schedule) == schedule::StartMode::start) {
        parts << texts()->widgetStartsByItselfLower();
    }
    f.caption = parts.join(QStringLiteral(" · "));
    return f;
}

// The state must carry a period index, which is dereferenced unchecked; planWidget tests it first.
// An index beyond the timeline throws from at().
WidgetFrame runFrame(const run::ActiveRun& run, const engine::RunState& state,
                     const std::optional<std::string>& icon, double from, double sample) {
    const auto& periods = run.timeline().periods;
    const auto index = static_cast<size_t>(*state.periodIndex);
    const engine::Period& period = periods.at(index);
    const engine::Period* next = index + 1 < periods.size() ? &periods[index + 1] : nullptr;
    const QString name = nameOf(period);
    QString label = name;
    if (period.of && *period.of >= 2) {
        label = texts()->alarmPeriodRound(name, period.round.value_or(1), *period.of);
    }
    const QString nextLine =
        next ? texts()->runNext(nameOf(*next),
                                util::fmtDuration(static_cast<double>(next->duration)))
             : texts()->widgetLastOne();
    const bool isOpen = period.open.has_value();
    const QString runName = QString::fromStdString(run.name());

    WidgetFrame f;
    f.from = from;
    f.tone = toneOf(period.kind);
    f.open = WidgetTarget::run;
    f.icon = icon;
    switch (state.status) {
        // A paused run gets a fixed clock text and neither countdown nor count-up, since its time
        // stands still.
        case engine::Status::paused:
            f.label = label;
            f.title = runName;
            f.caption = texts()->widgetPaused();
            f.clock = util::fmtClock(isOpen ? state.elapsed : state.remaining);
            return f;
        case engine::Status::waiting:
            f.label = texts()->runPeriodDone(label);
            f.title = next ? texts()->alarmStartQuestion(nameOf(*next).toLower())
                           : texts()->runFinishQuestion();
            // With an automatic advance the widget counts down to it: sample 1000 and 20 seconds
            // left give 1020. Without one it counts up from when the overtime began.
            if (state.autoAdvanceIn) {
                f.caption = texts()->widgetStartsByItself();
                f.countdownTo = sample + *state.autoAdvanceIn;
            } else {
                f.caption = texts()->widgetWaitingForYou();
                f.countUpFrom = sample - state.overtime;
            }
            return f;
        // These statuses share the layout below. The caller filters out done and ended before
        // calling.
        case engine::Status::pending:
        case engine::Status::running:
        case engine::Status::done:
        case engine::Status::ended:
            break;
    }
    f.title = runName;
    // A cue that pauses the run takes over the label and the countdown, which then runs to the end
    // of the cue and not of the period.
    if (state.cue && state.cue->mode == engine::CueMode::pause) {
        f.label =
            state.cue->label ? QString::fromStdString(*state.cue->label) : texts()->alarmCue();
        f.caption = texts()->widgetWaitsForYou(name);
        f.countdownTo = sample + state.cue->remaining;
        return f;
    }
    f.label = isOpen ? texts()->runCountingUp(name) : label;
    // Any other cue replaces only the caption; the clock below stays that of the period.
    if (state.cue) {
        f.caption =
            state.cue->label ? QString::fromStdString(*state.cue->label) : texts()->alarmCue();
    } else {
        f.caption = nextLine;
    }
    // Both anchors are absolute times, so the widget can tick by itself. At sample 1000, 60
    // seconds elapsed count up from 940, and 60 remaining count down to 1060.
    if (isOpen) {
        f.countUpFrom = sample - state.elapsed;
    } else {
        f.countdownTo = sample + state.remaining;
    }
    return f;
}

}  // namespace

QString dayWord(const QDateTime& time, const QDateTime& now) {
    // Comparing midnights counts calendar days and not hours: seen from 23:30, 00:30 is tomorrow
    // although it is one hour away.
    const QDateTime a(time.date(), QTime(0, 0));
    const QDateTime b(now.date(), QTime(0, 0));
    const double hours = static_cast<double>(b.msecsTo(a)) / 3'600'000.0;
    // Rounding absorbs clock changes: a local day of 23 hours gives 0.96 and still counts as one
    // day.
    const auto days = static_cast<int64_t>(std::round(hours / 24));
    if (days == 1) return texts()->dayTomorrow();
    if (days >= 2) return util::weekdayName(time.date().dayOfWeek());
    // Reached for the same day and also for an earlier date; 17:00 itself already counts as
    // tonight.
    return time.time().hour() < 17 ? texts()->dayToday() : texts()->dayTonight();
}

std::vector<WidgetFrame> planWidget(const PresetOf& presetOf, const run::ActiveRun* run,
                                    const std::vector<schedule::Occurrence>& occurrences,
                                    double now) {
    std::vector<schedule::Occurrence> kept;
    for (const auto& o : occurrences) {
        // Occurrences whose preset is not known are left out everywhere below, so they add neither
        // frames nor sample moments.
        if (presetOf(o.schedule.presetId)) kept.push_back(o);
    }

    // Without a run, the first coming session that starts by itself is shown as
    // it will run; the preview is never saved or started.
    std::optional<run::ActiveRun> preview;
    if (!run) {
        // Takes the first match in list order, so the occurrences must come in time order. If its
        // preset has no timeline there is no preview; later ones are not tried.
        auto first = std::find_if(kept.begin(), kept.end(), [](const schedule::Occurrence& o) {
            return schedule::startModeOf(o.schedule) == schedule::StartMode::start;
        });
        if (first != kept.end()) {
            const auto preset = presetOf(first->schedule.presetId);
            if (preset && preset->timeline()) {
                // The previewed session starts at the occurrence's own time, so its boundaries
                // fall where the real run's would.
                preview.emplace(first->payload(), preset->id(), preset->name(),
                                preset->definitionPtr(),
                                std::make_shared<const engine::Timeline>(*preset->timeline()),
                                engine::Session{secondsOf(first->at), {}});
            }
        }
    }

    std::vector<double> samples;
    std::set<double> seen;
    auto addSample = [&](double s) {
        // A moment shared by several sources, such as a session that starts at midnight, is kept
        // once and uses up one of the limited frames.
        if (seen.insert(s).second) samples.push_back(s);
    };
    const run::ActiveRun* previewRun = preview ? &*preview : nullptr;
    // At most one of the two is set, because the preview is made only without a run.
    for (const run::ActiveRun* r : {run, previewRun}) {
        if (!r) continue;
        for (const auto& b :
             engine::boundaries(r->timeline(), r->session(), kBoundariesPerRun, now)) {
            addSample(b.at);
        }
    }
    for (const auto& o : kept) addSample(secondsOf(o.at));
    const QDate today = util::fromEpochSeconds(now).date();
    for (int k = 1; k <= kMidnights; ++k)
        addSample(secondsOf(QDateTime(today.addDays(k), QTime(0, 0))));
    std::vector<double> later;
    // Moments at or before now are dropped, as the first frame already covers now.
    std::copy_if(samples.begin(), samples.end(), std::back_inserter(later),
                 [now](double s) { return s > now; });
    // The sources were added one after another, so the moments are put in time order before the
    // limit cuts the list.
    std::sort(later.begin(), later.end());

    auto at = [&](double from, double sample) -> WidgetFrame {
        const run::ActiveRun* r = run;
        // Before its start the preview is passed over, and the coming occurrence is shown instead.
        if (!r && preview && preview->session().startedAt <= sample) r = &*preview;
        if (r) {
            const engine::RunState state = r->stateAt(sample);
            // A run that is over, or has no current period, falls through to the next occurrence.
            if (state.status != engine::Status::done && state.status != engine::Status::ended &&
                state.periodIndex) {
                const auto icon = r->presetId() ? iconOf(presetOf(*r->presetId())) : std::nullopt;
                return runFrame(*r, state, icon, from, sample);
            }
        }
        auto next = std::find_if(kept.begin(), kept.end(), [sample](const schedule::Occurrence& o) {
            // Strictly later, so an occurrence stops being the coming one at its own moment and
            // the one after it takes over.
            return secondsOf(o.at) > sample;
        });
        if (next == kept.end()) return prompt(from);
        return scheduleFrame(*next, presetOf(next->schedule.presetId), from, sample);
    };

    // The list is never empty, so the comparison with the last frame below always has one to look
    // at.
    std::vector<WidgetFrame> frames{at(now, now)};
    for (size_t i = 0; i < std::min(kSampledFrames, later.size()); ++i) {
        // The state just after the moment, so that the moment's change shows.
        WidgetFrame frame = at(later[i], later[i] + 0.01);
        // An equal frame is skipped and the earlier one simply stays up longer.
        if (!frame.sameAs(frames.back())) frames.push_back(std::move(frame));
    }
    // The closing frame stands at the first moment left out: with 70 moments, 59 are sampled and
    // it comes at the 60th.
    if (later.size() > kSampledFrames) frames.push_back(closing(later[kSampledFrames]));
    return frames;
}

}  // namespace quill::surfaces
