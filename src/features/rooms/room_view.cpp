/*
 * Turns a room copy, a moment and the running session into the texts and flags to show, without
 * touching widgets. RoomCopy expands the preset once; roomView() derives the rest afresh on each
 * call and keeps nothing between calls. ReactionFloats is the part with memory: takeIn() has to
 * see the copies in the order they arrive, since it tells new reactions by the ids seen before,
 * and shownFor() then answers for a given time.
 */
#include "features/rooms/room_view.h"

#include "engine/expand.h"
#include "engine/run.h"
#include "features/common/shared_views.h"
#include "l10n/l10n.h"
#include "state/try_expand.h"
#include "util/epoch.h"
#include "util/format.h"

#include <algorithm>

namespace quill::features::rooms {

// The preset is read from the member, as `copy` has been moved from. This relies on `room` being
// declared before `timeline`.
RoomCopy::RoomCopy(cloud::Room copy)
    : room(std::move(copy)), timeline(state::tryExpand(room.preset)) {}

namespace {

QString timeOf(double epochSeconds) {
    return util::fmtTimeOfDay(util::fromEpochSeconds(epochSeconds));
}

}  // namespace

RoomView roomView(const l10n::AppLocalizations& texts, const RoomCopy& copy, double now,
                  const quill::run::ActiveRun* run) {
    const cloud::Room& room = copy.room;
    RoomView view;
    view.live = room.liveAt(now);
    view.own = room.isRoomRun(run);

    const auto& members = room.members;
    const auto others = std::count_if(members.begin(), members.end(),
                                      [](const cloud::RoomMember& m) { return !m.you; });
    const auto here = std::count_if(members.begin(), members.end(),
                                    [](const cloud::RoomMember& m) { return m.here; });
    const auto focusing = std::count_if(members.begin(), members.end(),
                                        [](const cloud::RoomMember& m) { return m.focusing; });
    // Counts the members who are not the user; the other text counts everyone, so the user and two
    // others make 3 people.
    if (others == 1) {
        const auto other = std::find_if(members.begin(), members.end(),
                                        [](const cloud::RoomMember& m) { return !m.you; });
        view.section = texts.roomsYouAnd(QString::fromStdString(other->displayName));
    } else {
        view.section = texts.roomsPeople(static_cast<int>(members.size()));
    }
    view.counts = view.live
                      ? texts.roomsHereFocusing(static_cast<int>(here), static_cast<int>(focusing))
                      : texts.roomsHereCount(static_cast<int>(here));

    const bool readable = copy.timeline.has_value();
    // A start exactly at `now` is no longer ahead.
    const bool startAhead = room.startedAt && *room.startedAt > now;
    if (!readable) {
        view.card = RoomCard::unreadable;
        view.title = texts.modelsCannotRead();
    } else {
        const engine::Timeline& timeline = *copy.timeline;
        std::optional<engine::RunState> state;
        if (room.startedAt)
            state = engine::stateAt(timeline, engine::Session{*room.startedAt, {}}, now);
        // An index exists only while the room is live and has a start, so the current card can
        // read both `state` and startedAt. Without a usable index the card falls to idle or ahead,
        // while the buttons below still go by view.live.
        const std::optional<int> index = view.live && state ? state->periodIndex : std::nullopt;
        if (index && *index >= 0 && *index < static_cast<int>(timeline.periods.size())) {
            const engine::Period& period = timeline.periods[static_cast<size_t>(*index)];
            const QString name = l10n::periodName(QString::fromStdString(period.kind),
                                                  QString::fromStdString(period.label), &texts);
            view.card = RoomCard::current;
            // Round 2 of 4 is named with its round; a period with `of` 1 shows its name alone.
            view.title = period.round && period.of && *period.of >= 2
                             ? texts.roomsPeriodRound(name, static_cast<int>(*period.round),
                                                      static_cast<int>(*period.of))
                             : name;
            view.clock = util::fmtClock(state->remaining);
            // With a start at 1000 and `now` at 1090 the marker stands at 90 seconds.
            view.position = now - *room.startedAt;
            view.caption = texts.roomsStartedEnds(timeOf(*room.startedAt), timeOf(*room.endsAt));
        } else if (!startAhead) {
            view.card = RoomCard::idle;
            // Only an end already reached is reported as finished; no end, or one still to come,
            // gives the plain text.
            view.title = room.endsAt && now >= *room.endsAt
                             ? texts.roomsLastFinished(timeOf(*room.endsAt))
                             : texts.roomsNothingRunning();
            view.caption = texts.roomsTotalStart(common::totalLabel(texts, &timeline));
        } else {
            view.card = RoomCard::ahead;
            view.title = texts.togetherStartsAt(
                util::fmtWhen(util::fromEpochSeconds(*room.startedAt), util::fromEpochSeconds(now)),
                util::fmtShort(*room.startedAt - now));
            view.caption = common::totalLabel(texts, &timeline);
        }
    }

    if (readable) {
        // A live room offers the timer to those already in its run and joining to the rest.
        // Otherwise everyone may start it, except that a planned start ahead leaves this to
        // moderators. An unreadable preset offers no primary button.
        if (view.live)
            view.primary = view.own ? RoomPrimary::openTimer : RoomPrimary::joinSession;
        else if (!startAhead || room.moderator)
            view.primary = RoomPrimary::startEveryone;
    }
    view.stop = view.live && room.moderator;
    // The two close buttons exclude each other: an owner closes a room without a group from the
    // row, while a moderator of a group's room, or one who is not the owner, leaves there and
    // closes with the extra button.
    view.rowCloses = room.owner && !room.groupId;
    view.extraClose = room.moderator && (!room.owner || room.groupId);
    view.removes = room.moderator;
    return view;
}

bool ReactionFloats::takeIn(const cloud::Room& room, double now) {
    bool added = false;
    for (const cloud::RoomReaction& reaction : room.reactions) {
        // Ids are remembered from the first copy too, so its reactions never float, and a reaction
        // repeated in later copies does not restart its time. If the first copy holds a and the
        // next, taken in at 100, holds a and b, only b floats, until 104.
        const bool fresh = m_seen.insert(reaction.id).second;
        if (fresh && m_primed) {
            m_floats[reaction.memberId] = Float{reaction, now + kFloatSeconds};
            added = true;
        }
    }
    // Set even when the first copy had no reactions, so that the first one to arrive later floats.
    m_primed = true;
    return added;
}

const ReactionFloats::Float* ReactionFloats::shownFor(const std::string& memberId,
                                                      double now) const {
    const auto it = m_floats.find(memberId);
    // Expired floats stay in the map until the member's next one replaces them, so the time
    // decides here; at `until` itself the float is already over.
    if (it == m_floats.end() || now >= it->second.until) return nullptr;
    return &it->second;
}

QString reactionLabel(const l10n::AppLocalizations& texts, const std::string& kind) {
    if (kind == "wave") return texts.roomsReactWave();
    if (kind == "thumbs-up") return texts.roomsReactThumbsUp();
    if (kind == "clap") return texts.roomsReactClap();
    if (kind == "fire") return texts.roomsReactFire();
    if (kind == "heart") return texts.roomsReactHeart();
    return texts.roomsReactMuscle();
}

}  // namespace quill::features::rooms
