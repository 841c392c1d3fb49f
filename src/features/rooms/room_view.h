#pragma once

#include "cloud/rooms.h"
#include "engine/types.h"
#include "l10n/app_localizations.h"
#include "run/active_run.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

// What the room screen shows of one room copy at one moment, computed apart from
// the widgets so that the once-a-second repaint only compares and sets texts.
// UI thread only (texts come from the current catalogue).
namespace quill::features::rooms {

// One room copy with its preset expanded once. A document the plan engine
// refuses leaves `timeline` empty, and the room shows that it cannot be read.
struct RoomCopy {
    cloud::Room room;
    std::optional<engine::Timeline> timeline;

    explicit RoomCopy(cloud::Room copy);
};
using RoomCopyPtr = std::shared_ptr<const RoomCopy>;

// What the card of the room shows.
enum class RoomCard {
    current,     // a period runs now: its name, the time left, the strip with a marker
    idle,        // nothing runs: the last end or "Nothing is running", the strip, the total
    ahead,       // the planned start lies ahead
    unreadable,  // the preset cannot be read
};

// The primary button of the footer.
enum class RoomPrimary { none, joinSession, openTimer, startEveryone };

struct RoomView {
    bool live = false;
    bool own = false;  // the running session is the room's run
    RoomCard card = RoomCard::idle;
    // current: the period's name (with its round when repeated); idle, ahead and
    // unreadable: the card's title.
    QString title;
    // current: the time left as a clock; empty otherwise.
    QString clock;
    // The caption under the strip.
    QString caption;
    // The strip's marker (seconds since the room's start), current only.
    std::optional<double> position;
    // "You and Bo" with exactly one other member, else the count of people.
    QString section;
    // "2 here, 1 focusing" while live, else "2 here".
    QString counts;
    RoomPrimary primary = RoomPrimary::none;
    bool stop = false;        // "Stop for everyone" (a moderator while live)
    bool rowCloses = false;   // the row's second button closes (else it leaves)
    bool extraClose = false;  // a further "Close the room" button
    bool removes = false;     // "Remove" on every other member's row

    // What decides the widgets built; texts, the clock and the marker change in place.
    bool sameShape(const RoomView& other) const {
        return live == other.live && own == other.own && card == other.card &&
               primary == other.primary && stop == other.stop && rowCloses == other.rowCloses &&
               extraClose == other.extraClose && removes == other.removes;
    }
};

// The view of `copy` at `now` (epoch seconds) with `run` the running session (or null),
// in `texts`.
RoomView roomView(const l10n::AppLocalizations& texts, const RoomCopy& copy, double now,
                  const quill::run::ActiveRun* run);

// The reactions that float over their senders' rows: those first seen after the
// first copy, for 4 seconds each, the latest of a member winning.
class ReactionFloats {
public:
    struct Float {
        cloud::RoomReaction reaction;
        double until = 0;
    };

    static constexpr double kFloatSeconds = 4;

    // Takes in a copy's reactions at `now`; answers whether a float was added.
    bool takeIn(const cloud::Room& room, double now);
    // The member's float shown at `now`, or null.
    const Float* shownFor(const std::string& memberId, double now) const;
    const std::map<std::string, Float>& floats() const { return m_floats; }

private:
    std::set<std::string> m_seen;
    bool m_primed = false;
    std::map<std::string, Float> m_floats;
};

// The label of a reaction kind ("Wave", ... "Keep going" for any other kind).
QString reactionLabel(const l10n::AppLocalizations& texts, const std::string& kind);

}  // namespace quill::features::rooms
