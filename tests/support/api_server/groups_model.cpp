/*
 * Keeps the groups of the test server and answers the routes for owning, joining, browsing and
 * running them. A route finds the account and the group, changes the group through GroupsModel and
 * replies with JSON shaped for the viewer: the owner, a member, or someone looking in from
 * outside. Shared presets live as links on the group and as copies in the members' sync rows, so a
 * change to the links or the members is followed by deliver or withdraw to bring those rows in
 * line. One counter supplies codes, group ids and request ids. People, rooms and sync rows come
 * from the other models, reached through ApiModel.
 */
#include "api_server/groups_model.h"

#include "api_server/api_model.h"
#include "api_server/request_helpers.h"
#include "api_server/test_api_server.h"
#include "engine/expand.h"

#include <QUrlQuery>

#include <algorithm>

namespace quill::apitest {

namespace {

using Json = GroupsModel::Json;

// Thirty-one characters, without 0, 1, I, L and O. nextCode divides by 31, so a change in length
// has to be made there as well.
constexpr const char* kAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";

// A value that is not a whole number counts as missing, so the feed treats an unreadable seed like
// no seed and draws a new one.
std::optional<int64_t> numberQuery(const RecordedRequest& request, const char* key) {
    const QUrlQuery query(QString::fromLatin1(request.query));
    if (!query.hasQueryItem(QString::fromLatin1(key))) return std::nullopt;
    bool ok = false;
    const qlonglong value = query.queryItemValue(QString::fromLatin1(key)).toLongLong(&ok);
    return ok ? std::optional<int64_t>(value) : std::nullopt;
}

// A person as the group replies name them.
Json personOf(const std::string& accountId, ApiModel& model) {
    const ApiModel::Account* account = model.accountById(accountId);
    Json out{{"id", accountId}};
    // An account that no longer exists is still named by its id, without the other keys, so lists
    // of members keep their length.
    if (!account) return out;
    const auto name = textOf(account->user, "displayName");
    out["displayName"] = name ? Json(*name) : Json(nullptr);
    const auto handle = textOf(account->user, "handle");
    const PeopleModel::Creator* creator = model.people().creatorOfAccount(accountId);
    // The handle in the user object wins, then the handle of the account's creator entry, then
    // null.
    out["handle"] = handle ? Json(*handle) : creator ? Json(creator->handle) : Json(nullptr);
    const auto avatar = textOf(account->user, "avatarUrl");
    out["avatarUrl"] = avatar ? Json(*avatar) : Json(nullptr);
    return out;
}

}  // namespace

std::string GroupsModel::nextCode() {
    // "GRP" and five characters of the alphabet counted up.
    int n = ++m_next;
    // Writes the counter in base 31 with "2" as zero. Inserting right after "GRP" puts later,
    // higher digits in front of earlier ones, so counter 1 gives "GRP22223" and counter 31 gives
    // "GRP22232". Five digits hold 31^5 values before codes repeat.
    std::string code = "GRP";
    for (int i = 0; i < 5; ++i) {
        code.insert(code.begin() + 3, kAlphabet[n % 31]);
        n /= 31;
    }
    return code;
}

GroupsModel::Group& GroupsModel::make(const std::string& ownerId, const std::string& name,
                                      const std::string& kind) {
    Group group;
    // The code has to come first, because nextCode advances the counter that the id then reads.
    // The first group of a fresh model is "g-1" with code "GRP22223". Requests and replaced codes
    // advance the same counter, so group ids can skip numbers: after a request "rq-2" the next
    // group is "g-3". The owner is recorded in ownerId and not added to the members.
    group.code = nextCode();
    group.id = "g-" + std::to_string(m_next);
    group.name = name;
    group.kind = kind;
    group.ownerId = ownerId;
    m_groups.push_back(std::move(group));
    // The local group has been moved from, so the caller gets the stored one and its changes reach
    // the model.
    return m_groups.back();
}

GroupsModel::Group* GroupsModel::find(const std::string& id) {
    for (Group& group : m_groups)
        if (group.id == id) return &group;
    return nullptr;
}

GroupsModel::Group* GroupsModel::byCode(const std::string& code) {
    for (Group& group : m_groups)
        if (group.code == code) return &group;
    return nullptr;
}

bool GroupsModel::isMember(const Group& group, const std::string& accountId) const {
    return std::find(group.members.begin(), group.members.end(), accountId) != group.members.end();
}

bool GroupsModel::asked(const Group& group, const std::string& accountId) const {
    return std::any_of(group.requests.begin(), group.requests.end(),
                       [&](const Request& r) { return r.accountId == accountId; });
}

// The order of the checks sets the answer. The owner and members get `already` even when the group
// is full, and a full group answers `full` before its join rule is looked at, so it records no
// request.
GroupsModel::JoinResult GroupsModel::join(Group& group, const std::string& accountId) {
    if (group.ownerId == accountId || isMember(group, accountId)) return JoinResult::already;
    // No capacity means no limit. The owner is not in the members and takes no place: with
    // capacity 2, two others can join and the third gets `full`.
    if (group.capacity && static_cast<int64_t>(group.members.size()) >= *group.capacity)
        return JoinResult::full;
    if (group.joinRule == "ask") {
        // Asking again leaves the first request and its time in place and still answers `asked`,
        // so a person has at most one request from here.
        if (!asked(group, accountId))
            group.requests.push_back(Request{"rq-" + std::to_string(++m_next), accountId, now});
        return JoinResult::asked;
    }
    group.members.push_back(accountId);
    return JoinResult::joined;
}

bool GroupsModel::letIn(Group& group, const std::string& requestId) {
    const auto it = std::find_if(group.requests.begin(), group.requests.end(),
                                 [&](const Request& r) { return r.id == requestId; });
    if (it == group.requests.end()) return false;
    // The person may have become a member while the request was waiting: if the rule changes from
    // "ask" to "open", join adds them and leaves the request in the list. This check avoids a
    // second entry.
    if (!isMember(group, it->accountId)) group.members.push_back(it->accountId);
    // Erased last, because the account id is read through the same iterator.
    group.requests.erase(it);
    return true;
}

// Dropping the account from `counted` too keeps people who left out of the dashboard's total.
// Preset copies are not touched here; withdraw does that as a separate step.
void GroupsModel::leave(Group& group, const std::string& accountId) {
    std::erase(group.members, accountId);
    group.counted.erase(accountId);
}

void GroupsModel::newCode(Group& group) {
    // The old code stops working at once, since byCode compares with the current one. The id and
    // the members stay as they were.
    group.code = nextCode();
}

void GroupsModel::remove(const std::string& id) {
    std::erase_if(m_groups, [&](const Group& group) { return group.id == id; });
}

Json GroupsModel::ownedJson(const Group& group, ApiModel& model) const {
    Json members = Json::array();
    // A person is looked up at reply time, so a changed name or handle shows without touching the
    // group.
    for (const std::string& member : group.members) members.push_back(personOf(member, model));
    Json presets = Json::array();
    for (const PresetLink& link : group.presets)
        presets.push_back(Json{{"presetId", link.presetId},
                               {"name", link.name},
                               {"withSchedules", link.withSchedules}});
    // "requests" is the number waiting; the people behind it come from the requests route.
    Json out{{"id", group.id},
             {"name", group.name},
             {"kind", group.kind},
             {"joinCode", group.code},
             {"memberCount", group.members.size()},
             {"listed", group.listed},
             {"joinRule", group.joinRule},
             {"about", group.about ? Json(*group.about) : Json(nullptr)},
             {"hidden", group.hidden},
             {"requests", group.requests.size()},
             {"members", std::move(members)},
             {"presets", std::move(presets)}};
    // A room code can outlive its room. The key "room" is left out both when no room was made and
    // when the room is gone.
    if (group.roomCode) {
        if (const auto* room = model.rooms().find(*group.roomCode))
            out["room"] = model.rooms().summaryJson(*room, group.ownerId);
    }
    return out;
}

Json GroupsModel::joinedJson(const Group& group, const std::string& viewerId,
                             ApiModel& model) const {
    // "counted" tells the viewer about their own choice, and the room summary is made for the
    // viewer as well. Codes, requests and other members are kept out of this form.
    Json out{{"id", group.id},
             {"name", group.name},
             {"kind", group.kind},
             {"counted", group.counted.count(viewerId) > 0}};
    if (group.roomCode) {
        if (const auto* room = model.rooms().find(*group.roomCode))
            out["room"] = model.rooms().summaryJson(*room, viewerId);
    }
    return out;
}

Json GroupsModel::cardJson(const Group& group, const std::string& viewerId, ApiModel& model) const {
    Json followed = Json::array();
    for (const std::string& member : group.members) {
        const PeopleModel::Creator* creator = model.people().creatorOfAccount(member);
        // Members without a creator entry cannot be followed and are passed over, as are creators
        // the viewer does not follow.
        if (!creator || !model.people().follows(viewerId, creator->handle)) continue;
        followed.push_back(
            Json{{"name", creator->name}, {"handle", creator->handle}, {"avatarUrl", nullptr}});
    }
    // Taken before `followed` is moved into the reply below; read afterwards, the size could no
    // longer be relied on.
    const size_t followedCount = followed.size();
    // "live" says that the group's room exists, and "here" counts just the people focusing in it.
    // An open room with three members of whom one is focusing gives true and 1; without a room the
    // card has false and 0.
    int64_t here = 0;
    bool live = false;
    if (group.roomCode) {
        if (const auto* room = model.rooms().find(*group.roomCode)) {
            live = true;
            here = std::count_if(room->members.begin(), room->members.end(),
                                 [](const RoomsModel::Member& m) { return m.focusing; });
        }
    }
    return Json{
        {"id", group.id},
        {"name", group.name},
        {"kind", group.kind},
        {"about", group.about ? Json(*group.about) : Json(nullptr)},
        {"members", group.members.size()},
        {"live", live},
        {"here", here},
        {"followed", std::move(followed)},
        {"followedCount", followedCount},
        {"joinRule", group.joinRule},
        {"requested", asked(group, viewerId)},
        {"full", group.capacity && static_cast<int64_t>(group.members.size()) >= *group.capacity}};
}

Json GroupsModel::peekJson(const Group& group, const std::string& viewerId) const {
    // The owner is not among the members, so an owner peeking at their group sees "yours" true and
    // "member" false. The reply carries no names of members, only their number.
    return Json{
        {"id", group.id},
        {"name", group.name},
        {"kind", group.kind},
        {"about", group.about ? Json(*group.about) : Json(nullptr)},
        {"members", group.members.size()},
        {"yours", group.ownerId == viewerId},
        {"member", isMember(group, viewerId)},
        {"full", group.capacity && static_cast<int64_t>(group.members.size()) >= *group.capacity}};
}

Json GroupsModel::requestJson(const Request& request, ApiModel& model) const {
    Json out = personOf(request.accountId, model);
    // Replaces the account id that personOf wrote with the request's id, which is what the routes
    // for letting in and refusing expect in their path.
    out["id"] = request.id;
    out["askedAt"] = request.askedAt;
    return out;
}

Json GroupsModel::dashboardJson(const Group& group) const {
    // A dashboard set by a test replaces the computed one entirely.
    if (group.dashboard) return *group.dashboard;
    const int64_t counting = static_cast<int64_t>(group.counted.size());
    // The number of counted members is withheld below five: four give null, five give 5. The
    // member count is sent regardless.
    return Json{{"minMembers", 5},
                {"memberCount", group.members.size()},
                {"counted", counting >= 5 ? Json(counting) : Json(nullptr)},
                {"weeks", Json::array()},
                {"presets", Json::array()}};
}

Json GroupsModel::feedPage(const std::string& viewerId, size_t offset, std::optional<int64_t> seed,
                           ApiModel& model) {
    // The first page has no seed, so one is drawn, noted in `seedsGiven` for tests and sent back.
    // The client repeats it with the next offset to get the same order; leaving it out shuffles
    // anew. Seeds that came with a request are not noted.
    if (!seed) {
        seed = ++m_nextSeed;
        seedsGiven.push_back(*seed);
    }
    std::vector<const Group*> order;
    for (const Group& group : m_groups) {
        // The feed offers groups to discover, so the viewer's own and joined ones are left out
        // along with unlisted and hidden ones.
        if (!group.listed || group.hidden || group.ownerId == viewerId || isMember(group, viewerId))
            continue;
        order.push_back(&group);
    }
    const auto rank = [&](const Group* g) {
        // The order comes from hashing the seed with the group id, so it needs no stored list
        // between pages. std::hash is only sure to repeat within one run of the program, so tests
        // should not expect a fixed order.
        return std::hash<std::string>{}(std::to_string(*seed) + ":" + g->id);
    };
    // Groups with equal hashes keep their stored order, which keeps the pages of one seed
    // consistent.
    std::stable_sort(order.begin(), order.end(),
                     [&](const Group* a, const Group* b) { return rank(a) < rank(b); });
    Json cards = Json::array();
    // An offset past the end gives an empty page. With five groups and a page size of 2, offset 2
    // gives two cards and "more" true (4 < 5), and offset 4 gives one card and "more" false (6 < 5
    // fails).
    for (size_t i = offset; i < order.size() && i < offset + feedPageSize; ++i)
        cards.push_back(cardJson(*order[i], viewerId, model));
    return Json{{"groups", std::move(cards)},
                {"seed", *seed},
                {"more", offset + feedPageSize < order.size()}};
}

void GroupsModel::deliver(const Group& group, ApiModel& model) const {
    // Works through the whole group, so it can be called after a new preset or a new member alike.
    // The owner's row is read afresh, which means members receive its present content and not what
    // it was when shared. A link whose row is gone is skipped.
    for (const PresetLink& link : group.presets) {
        // This is a copy, so the group's id and name are added for the members without marking the
        // owner's own row.
        std::optional<Json> row = model.sync().row(group.ownerId, "presets", link.presetId);
        if (!row) continue;
        (*row)["groupId"] = group.id;
        (*row)["groupName"] = group.name;
        for (const std::string& member : group.members) {
            const std::optional<Json> mine = model.sync().row(member, "presets", link.presetId);
            // A member whose row already equals the copy is passed over, so repeated deliveries
            // write just where something differs.
            if (mine && *mine == *row) continue;
            model.sync().put(member, "presets", *row);
        }
    }
}

void GroupsModel::withdraw(const Group& group, const std::string& accountId,
                           const std::vector<std::string>& presetIds, ApiModel& model) const {
    for (const std::string& presetId : presetIds) {
        std::optional<Json> row = model.sync().row(accountId, "presets", presetId);
        // Only a row marked with this group's id is withdrawn. A preset with the same id that came
        // from elsewhere, or has no "groupId" (read as null here), stays.
        if (!row || row->value("groupId", Json()) != Json(group.id)) continue;
        (*row)["deleted"] = true;
        // The row is written back marked as deleted instead of being taken out.
        model.sync().put(accountId, "presets", *row);
    }
}

// Handlers are wrapped by ownGroup or anyGroup where the path names a group; the rest check the
// account themselves. The small lambdas are captured by copy, because the routes outlive this
// call.
void installGroupRoutes(TestApiServer& server) {
    // Every route needs a signed-in account, and every group route a group by id.
    using Handler = std::function<ScriptedReply(const RecordedRequest&, ApiModel&,
                                                const std::string&, GroupsModel::Group&)>;
    // The checks run from general to specific: 401 without an account, 404 for an unknown group,
    // 403 for someone other than the owner. The handler can therefore rely on `group` existing and
    // on the id being its owner.
    const auto ownGroup = [](Handler handler) {
        return [handler](const RecordedRequest& request, ApiModel& model) {
            const std::string id = accountOf(request, model);
            if (id.empty()) return detail(401, "Not signed in");
            GroupsModel::Group* group = model.groups().find(segmentAt(request, 1));
            if (!group) return detail(404, "No such group");
            if (group->ownerId != id) return detail(403, "Only the organiser can do that");
            return handler(request, model, id, *group);
        };
    };
    // Does not ask how the account relates to the group, so handlers that need a member or the
    // owner test that themselves.
    const auto anyGroup = [](Handler handler) {
        return [handler](const RecordedRequest& request, ApiModel& model) {
            const std::string id = accountOf(request, model);
            if (id.empty()) return detail(401, "Not signed in");
            GroupsModel::Group* group = model.groups().find(segmentAt(request, 1));
            if (!group) return detail(404, "No such group");
            return handler(request, model, id, *group);
        };
    };
    const auto ownedReply = [](ApiModel& model, const GroupsModel::Group& group) {
        return ScriptedReply::json(200, model.groups().ownedJson(group, model));
    };

    // The two lists are filled independently, and a group the account has no part in appears in
    // neither.
    server.route("GET", "/groups", [](const RecordedRequest& request, ApiModel& model) {
        const std::string id = accountOf(request, model);
        if (id.empty()) return detail(401, "Not signed in");
        Json owned = Json::array();
        Json joined = Json::array();
        for (const auto& group : model.groups().groups()) {
            if (group.ownerId == id) owned.push_back(model.groups().ownedJson(group, model));
            if (model.groups().isMember(group, id))
                joined.push_back(model.groups().joinedJson(group, id, model));
        }
        return ScriptedReply::json(200, Json{{"owned", owned}, {"joined", joined}});
    });
    server.route("POST", "/groups", [ownedReply](const RecordedRequest& request, ApiModel& model) {
        const std::string id = accountOf(request, model);
        if (id.empty()) return detail(401, "Not signed in");
        const auto body = objectBody(request);
        const auto name = body ? textOf(*body, "name") : std::nullopt;
        if (!name || name->empty()) return detail(400, "Give the group a name");
        // A name was found above, so the body is known to hold an object here. Without a kind the
        // group becomes "other".
        const std::string kind = textOf(*body, "kind").value_or("other");
        return ownedReply(model, model.groups().make(id, *name, kind));
    });
    server.route(
        "GET", "/groups/{id}",
        ownGroup([ownedReply](const RecordedRequest&, ApiModel& model, const std::string&,
                              GroupsModel::Group& group) { return ownedReply(model, group); }));
    server.route("PATCH", "/groups/{id}",
                 ownGroup([ownedReply](const RecordedRequest& request, ApiModel& model,
                                       const std::string&, GroupsModel::Group& group) {
                     const auto body = objectBody(request);
                     if (!body) return detail(400, "Send an object");
                     // The name is required even when something else is being changed. The other
                     // keys are optional, and a missing one keeps its present value.
                     const auto name = textOf(*body, "name");
                     if (!name || name->empty()) return detail(400, "Give the group a name");
                     group.name = *name;
                     group.kind = textOf(*body, "kind").value_or(group.kind);
                     // A value other than the JSON value true, such as the text "true", unlists
                     // the group.
                     if (body->contains("listed")) group.listed = (*body)["listed"] == true;
                     if (const auto rule = textOf(*body, "joinRule")) {
                         if (*rule != "open" && *rule != "ask") return detail(400, "Unknown rule");
                         group.joinRule = *rule;
                     }
                     if (const auto about = textOf(*body, "about")) {
                         // An empty text clears the description, which is then sent as null;
                         // leaving the key out keeps it.
                         if (about->empty()) {
                             group.about.reset();
                         } else {
                             group.about = *about;
                         }
                     }
                     return ownedReply(model, group);
                 }));
    server.route("DELETE", "/groups/{id}",
                 ownGroup([](const RecordedRequest&, ApiModel& model, const std::string&,
                             GroupsModel::Group& group) {
                     // Passes a copy of the id, because remove compares against it while erasing
                     // the very group that holds the original.
                     model.groups().remove(std::string(group.id));
                     return ScriptedReply::empty(204);
                 }));
    server.route("GET", "/groups/{id}/dashboard",
                 ownGroup([](const RecordedRequest&, ApiModel& model, const std::string&,
                             GroupsModel::Group& group) {
                     return ScriptedReply::json(200, model.groups().dashboardJson(group));
                 }));
    server.route("POST", "/groups/{id}/code",
                 ownGroup([ownedReply](const RecordedRequest&, ApiModel& model, const std::string&,
                                       GroupsModel::Group& group) {
                     model.groups().newCode(group);
                     return ownedReply(model, group);
                 }));
    server.route("DELETE", "/groups/{id}/members/{memberId}",
                 ownGroup([ownedReply](const RecordedRequest& request, ApiModel& model,
                                       const std::string&, GroupsModel::Group& group) {
                     const std::string member = segmentAt(request, 3);
                     // Checked first because leave does nothing for a stranger, and the owner
                     // would get a plain success for a wrong id.
                     if (!model.groups().isMember(group, member))
                         return detail(404, "Not in this group");
                     model.groups().leave(group, member);
                     return ownedReply(model, group);
                 }));
    server.route("PUT", "/groups/{id}/presets/{presetId}",
                 ownGroup([ownedReply](const RecordedRequest& request, ApiModel& model,
                                       const std::string& owner, GroupsModel::Group& group) {
                     const std::string presetId = segmentAt(request, 3);
                     // The link needs the owner's backed-up row: its name is copied from there,
                     // and deliver later takes the content from it.
                     const auto row = model.sync().row(owner, "presets", presetId);
                     if (!row) return detail(404, "Back up the preset first");
                     const auto body = objectBody(request).value_or(Json::object());
                     // The name is fixed at sharing time; putting the preset again refreshes it.
                     // Schedules are included unless the body says otherwise.
                     GroupsModel::PresetLink link{presetId, row->value("name", std::string()),
                                                  body.value("withSchedules", true) == true};
                     auto& links = group.presets;
                     // Sharing a preset again replaces its link and moves it to the end of the
                     // list, so an id appears once.
                     std::erase_if(links, [&](const auto& l) { return l.presetId == presetId; });
                     links.push_back(std::move(link));
                     // Comes after the link is stored, because deliver walks the group's links.
                     model.groups().deliver(group, model);
                     return ownedReply(model, group);
                 }));
    server.route("DELETE", "/groups/{id}/presets/{presetId}",
                 ownGroup([ownedReply](const RecordedRequest& request, ApiModel& model,
                                       const std::string&, GroupsModel::Group& group) {
                     const std::string presetId = segmentAt(request, 3);
                     std::erase_if(group.presets,
                                   [&](const auto& l) { return l.presetId == presetId; });
                     // withdraw takes the preset id directly, so it still works now that the link
                     // is gone. Removing a preset that was not shared is answered with the group
                     // as usual.
                     for (const std::string& member : group.members)
                         model.groups().withdraw(group, member, {presetId}, model);
                     return ownedReply(model, group);
                 }));
    server.route("GET", "/groups/{id}/requests",
                 ownGroup([](const RecordedRequest&, ApiModel& model, const std::string&,
                             GroupsModel::Group& group) {
                     Json list = Json::array();
                     for (const auto& asking : group.requests)
                         list.push_back(model.groups().requestJson(asking, model));
                     return ScriptedReply::json(200, list);
                 }));
    server.route("POST", "/groups/{id}/requests/{requestId}",
                 ownGroup([ownedReply](const RecordedRequest& request, ApiModel& model,
                                       const std::string&, GroupsModel::Group& group) {
                     if (!model.groups().letIn(group, segmentAt(request, 3)))
                         return detail(404, "No such request");
                     // Brings the new member the shared presets. It runs for the whole group, and
                     // members whose rows already match are passed over.
                     model.groups().deliver(group, model);
                     return ownedReply(model, group);
                 }));
    server.route("DELETE", "/groups/{id}/requests/{requestId}",
                 ownGroup([](const RecordedRequest& request, ApiModel&, const std::string&,
                             GroupsModel::Group& group) {
                     const std::string requestId = segmentAt(request, 3);
                     // The number erased tells whether the request existed. Refusing leaves no
                     // trace, so the person can ask again.
                     if (std::erase_if(group.requests,
                                       [&](const auto& r) { return r.id == requestId; }) == 0)
                         return detail(404, "No such request");
                     return ScriptedReply::empty(204);
                 }));
    server.route("PUT", "/groups/{id}/membership",
                 anyGroup([](const RecordedRequest& request, ApiModel& model, const std::string& id,
                             GroupsModel::Group& group) {
                     if (!model.groups().isMember(group, id))
                         return detail(404, "Not in this group");
                     const auto body = objectBody(request).value_or(Json::object());
                     // Being counted is the member's own choice and off by default: a missing body
                     // or key removes them from the set. Repeating a call changes nothing further.
                     if (body.value("counted", false) == true) {
                         group.counted.insert(id);
                     } else {
                         group.counted.erase(id);
                     }
                     return ScriptedReply::empty(204);
                 }));
    server.route("DELETE", "/groups/{id}/membership",
                 anyGroup([](const RecordedRequest&, ApiModel& model, const std::string& id,
                             GroupsModel::Group& group) {
                     if (!model.groups().isMember(group, id))
                         return detail(404, "Not in this group");
                     model.groups().leave(group, id);
                     // The ids are gathered from the present links, and withdraw goes by account
                     // id, so it works although the person has already left. Copies marked with
                     // this group become deleted rows; their other presets stay.
                     std::vector<std::string> presetIds;
                     for (const auto& link : group.presets) presetIds.push_back(link.presetId);
                     model.groups().withdraw(group, id, presetIds, model);
                     return ScriptedReply::empty(204);
                 }));
    // Both join forms answer alike: "joined" for a member, none for a request recorded.
    const auto joinReply = [](ApiModel& model, GroupsModel::Group& group, const std::string& id) {
        // Presets are delivered just for a new member. A request brings none until the owner lets
        // the person in, and someone already inside gets the "joined" reply without another
        // delivery.
        switch (model.groups().join(group, id)) {
            case GroupsModel::JoinResult::full:
                return detail(409, "This group is full");
            case GroupsModel::JoinResult::asked:
                return ScriptedReply::json(200, Json{{"name", group.name}, {"requested", true}});
            case GroupsModel::JoinResult::joined:
                model.groups().deliver(group, model);
                break;
            case GroupsModel::JoinResult::already:
                break;
        }
        return ScriptedReply::json(200, Json{{"name", group.name}, {"joined", true}});
    };
    server.route(
        "POST", "/groups/{id}/join",
        anyGroup([joinReply](const RecordedRequest&, ApiModel& model, const std::string& id,
                             GroupsModel::Group& group) { return joinReply(model, group, id); }));
    server.route("DELETE", "/groups/{id}/request",
                 anyGroup([](const RecordedRequest&, ApiModel&, const std::string& id,
                             GroupsModel::Group& group) {
                     // Taking back a request that was not made also gives 204.
                     std::erase_if(group.requests,
                                   [&](const auto& r) { return r.accountId == id; });
                     return ScriptedReply::empty(204);
                 }));
    server.route("POST", "/groups/join",
                 [joinReply](const RecordedRequest& request, ApiModel& model) {
                     const std::string id = accountOf(request, model);
                     if (id.empty()) return detail(401, "Not signed in");
                     const auto body = objectBody(request);
                     const auto code = body ? textOf(*body, "code") : std::nullopt;
                     // A missing code and an unknown one get the same 404. The group is found by
                     // code here, which is why this route is not wrapped in anyGroup.
                     GroupsModel::Group* group = code ? model.groups().byCode(*code) : nullptr;
                     if (!group) return detail(404, "No group has this code");
                     return joinReply(model, *group, id);
                 });
    server.route("POST", "/groups/peek", [](const RecordedRequest& request, ApiModel& model) {
        const std::string id = accountOf(request, model);
        if (id.empty()) return detail(401, "Not signed in");
        const auto body = objectBody(request);
        const auto code = body ? textOf(*body, "code") : std::nullopt;
        const GroupsModel::Group* group = code ? model.groups().byCode(*code) : nullptr;
        if (!group) return detail(404, "No group has this code");
        // Shows the group behind a code without joining it or recording a request.
        return ScriptedReply::json(200, model.groups().peekJson(*group, id));
    });
    server.route("GET", "/feed/groups", [](const RecordedRequest& request, ApiModel& model) {
        const std::string id = accountOf(request, model);
        if (id.empty()) return detail(401, "Not signed in");
        const auto offset = numberQuery(request, "offset");
        const auto seed = numberQuery(request, "seed");
        // Negative offsets are raised to 0 before the cast; as size_t, -1 would become a huge
        // number and the page would be empty.
        return ScriptedReply::json(
            200,
            model.groups().feedPage(
                id, static_cast<size_t>(std::max<int64_t>(0, offset.value_or(0))), seed, model));
    });
    // The group's shared room: the open one, joined; else a new one running the preset sent.
    server.route("POST", "/groups/{id}/room",
                 anyGroup([](const RecordedRequest& request, ApiModel& model, const std::string& id,
                             GroupsModel::Group& group) {
                     // The owner is tested separately because the members do not include them.
                     if (group.ownerId != id && !model.groups().isMember(group, id))
                         return detail(403, "Not in this group");
                     RoomsModel& rooms = model.rooms();
                     // A code whose room has ended counts as no room, so the next caller makes a
                     // new one. A preset is needed just in that case; while the room is open the
                     // body is not read.
                     if (!group.roomCode || !rooms.find(*group.roomCode)) {
                         const auto body = objectBody(request).value_or(Json::object());
                         const auto preset = body.find("preset");
                         if (preset == body.end() || !preset->is_object())
                             return detail(400, "Pick what to run");
                         try {
                             // The result is dropped: the call serves to find out whether the
                             // preset can be expanded, and an exception becomes the 400 below
                             // before a room is made.
                             engine::expand(*preset);
                         } catch (...) {
                             return detail(400, "This preset cannot be read");
                         }
                         // Storing the code on the group lets later callers find this room and
                         // join it in place of making another.
                         group.roomCode =
                             rooms.make(id, group.name, *preset, std::nullopt, false, group.id);
                     }
                     // Runs for a new room and an open one alike, before the reply is built, so
                     // the reply shows the room after the caller has joined.
                     rooms.join(*group.roomCode, id);
                     return ScriptedReply::json(
                         200, rooms.roomJson(*rooms.find(*group.roomCode), id, model));
                 }));
}

}  // namespace quill::apitest
