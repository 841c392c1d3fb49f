#pragma once

#include "run/active_run.h"
#include "schedule/occurrences.h"
#include "state/stored_preset.h"
#include "surfaces/widget_frame.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The home-screen timetable: from the running session (or, without one, the
// first coming scheduled session that starts by itself), the coming schedule
// occurrences and the next eight midnights, the frames the widget shows from
// now on, each valid until the next one starts. Texts come from the current
// catalogue and times are local, so call it on the UI thread.
namespace quill::surfaces {

// The stored preset of an id, or none.
using PresetOf = std::function<std::optional<state::StoredPreset>(const std::string& id)>;

// The timetable, in order of `from`: a frame for now, then one just after each of
// the first 59 later moments whose frame differs from the one before, and, when
// there are 60 or more later moments, a closing frame at the 60th asking the user
// to open the app. `occurrences` are in time order; those whose preset is
// unknown are left out.
std::vector<WidgetFrame> planWidget(const PresetOf& presetOf, const run::ActiveRun* run,
                                    const std::vector<schedule::Occurrence>& occurrences,
                                    double now);

// The day word of `time` seen from `now`: tomorrow, the weekday name from two
// days on, else today before 17:00 and tonight from then on. Days are counted
// between the two local dates, so a day with a clock change still counts as one.
QString dayWord(const QDateTime& time, const QDateTime& now);

}  // namespace quill::surfaces
