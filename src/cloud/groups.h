#pragma once

#include "cloud/api.h"
#include "cloud/rooms.h"
#include "cloud/wire.h"
#include "engine/json.h"
#include "platform/state.h"

#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quill::l10n {
class AppLocalizations;
}

// Groups on the maker's server: the records every group reply is read into, the
// client of the group endpoints, the user's groups, the public group feed, the
// organiser's copy of one group and its weekly totals.
//
//     const GroupsApi groups = container.read(groupsApiProvider);
//     const GroupJoin join = co_await groups.joinByCode(code);   // asked or joined
//     const auto& mine = ref.watch(myGroupsProvider);             // AsyncValue<MyGroups>
//
// Records are immutable values built only from replies; a reply without a required
// member, or with a member of another JSON type, fails the whole call with
// BadReplyError. Bool members are true only for JSON true unless their default is
// true, in which case only JSON false makes them false. Counts are read from any
// number with the fraction dropped.
namespace quill::cloud {

// The three kinds of group, in the order they are offered.
inline constexpr const char* kGroupKinds[] = {"class", "team", "other"};

// A group code as it is sent: upper case, with every white space character and
// every "-" removed. Checks neither length nor alphabet. Pure.
QString normaliseGroupCode(const QString& text);

// The address that opens a group's join screen: `site`, "/g#", then the normalised
// code. Pure.
QString groupLink(const QString& code, const QString& site);
// The same on this build's web site.
QString groupLink(const QString& code);

struct GroupMember {
    std::string id;
    std::optional<std::string> displayName;
    std::optional<std::string> handle;
    std::optional<std::string> avatarUrl;

    bool operator==(const GroupMember&) const = default;
    static GroupMember fromJson(const Json& json);
    // The name shown: the display name, else "@" and the handle, else "No name set".
    QString shownName(const l10n::AppLocalizations& texts) const;
};

// A preset shared with a group.
struct GroupPresetLink {
    std::string presetId;
    std::string name;
    bool withSchedules = true;  // the preset's schedules travel with it

    bool operator==(const GroupPresetLink&) const = default;
    static GroupPresetLink fromJson(const Json& json);
};

// A group the user is a member of.
struct JoinedGroup {
    std::string id;
    std::string name;
    std::string kind = "other";
    bool counted = false;  // the user's sessions count in the group's totals
    std::optional<RoomSummary> room;

    bool operator==(const JoinedGroup&) const = default;
    static JoinedGroup fromJson(const Json& json);
};

// A group the user runs.
struct OwnedGroup {
    std::string id;
    std::string name;
    std::string kind = "other";
    std::string joinCode;
    int64_t memberCount = 0;
    bool listed = true;             // shows in the group feed
    std::string joinRule = "open";  // "open" or "ask"
    std::optional<std::string> about;
    bool hidden = false;                              // an administrator took it out of the feed
    int64_t requests = 0;                             // people asking to join
    std::optional<std::vector<GroupMember>> members;  // only when the reply holds a list
    std::vector<GroupPresetLink> presets;
    std::optional<RoomSummary> room;

    bool operator==(const OwnedGroup&) const = default;
    static OwnedGroup fromJson(const Json& json);

    // The organiser's own view of the group as a member (to open its room).
    JoinedGroup asJoined() const;
    OwnedGroup withRequests(int64_t count) const;
};

// The user's groups, in reply order.
struct MyGroups {
    std::vector<OwnedGroup> owned;
    std::vector<JoinedGroup> joined;

    bool operator==(const MyGroups&) const = default;
    // Absent lists count as empty; every entry must be an object.
    static MyGroups fromJson(const Json& json);
};

// A member of a group in the feed whom the user follows.
struct FollowedMember {
    std::string name;
    std::optional<std::string> avatarUrl;

    bool operator==(const FollowedMember&) const = default;
    // "handle" must be text too, though it is not kept.
    static FollowedMember fromJson(const Json& json);
};

// One card of the group feed.
struct GroupCard {
    std::string id;
    std::string name;
    std::string kind = "other";
    std::optional<std::string> about;
    int64_t members = 0;
    bool live = false;  // the group's room is open now
    int64_t here = 0;   // people focusing in that room now
    std::vector<FollowedMember> followed;
    int64_t followedCount = 0;
    std::string joinRule = "open";
    bool requested = false;  // the user asked to join and waits
    bool full = false;

    bool operator==(const GroupCard&) const = default;
    static GroupCard fromJson(const Json& json);
    GroupCard asked(bool value) const;
};

// One week of a group's totals; a figure that is none was withheld by the server.
struct GroupWeek {
    QDateTime week;  // the first day, as written (not moved to local time)
    std::optional<int64_t> ran;
    std::optional<int64_t> focusMinutes;
    std::optional<int64_t> onTime;  // per cent

    bool operator==(const GroupWeek&) const = default;
    static GroupWeek fromJson(const Json& json);
};

struct GroupPresetWeeks {
    std::string presetId;
    std::string name;
    bool scheduled = false;  // whether the on-time figure applies
    std::vector<GroupWeek> weeks;

    bool operator==(const GroupPresetWeeks&) const = default;
    static GroupPresetWeeks fromJson(const Json& json);
};

// The weekly totals of a group.
struct GroupDashboard {
    int64_t minMembers = 5;  // the fewest members whose figures are shown
    int64_t memberCount = 0;
    std::optional<int64_t> counted;  // none: fewer than minMembers count their sessions
    std::vector<GroupWeek> weeks;    // all presets, the latest week last
    std::vector<GroupPresetWeeks> presets;

    bool operator==(const GroupDashboard&) const = default;
    static GroupDashboard fromJson(const Json& json);
};

// Someone asking to join a group.
struct GroupRequest {
    std::string id;
    std::optional<std::string> displayName;
    std::optional<std::string> handle;  // without "@"
    std::optional<std::string> avatarUrl;
    QDateTime askedAt;  // local time

    bool operator==(const GroupRequest&) const = default;
    static GroupRequest fromJson(const Json& json);
    // The display name, else "@" and the handle, else "No name set".
    QString shownName(const l10n::AppLocalizations& texts) const;
};

// What a group code leads to, without joining.
struct GroupPeek {
    std::string id;
    std::string name;
    std::string kind = "other";
    std::optional<std::string> about;
    int64_t members = 0;
    bool yours = false;   // the user owns it
    bool member = false;  // the user is in it
    bool full = false;

    bool operator==(const GroupPeek&) const = default;
    static GroupPeek fromJson(const Json& json);
};

// The answer to a join from a card: a member now, or a request to join
// recorded for an organiser who lets people in.
struct GroupJoin {
    bool joined = false;
    std::optional<std::string> name;  // the group's name, when the reply gives one

    // The reply must be an object; a "joined" member that is absent or null means a
    // request was recorded, any other value that the user is a member.
    static GroupJoin fromReply(const std::optional<Json>& reply);
};

// One page of the group feed.
struct GroupFeedPage {
    std::vector<GroupCard> groups;
    int64_t seed = 0;
    bool more = false;
};

// The settings sent with PATCH /groups/{id}; name and kind always, the others only
// when given.
struct GroupSettings {
    std::optional<std::string> name;
    std::optional<std::string> kind;
    std::optional<bool> listed;
    std::optional<std::string> joinRule;
    std::optional<std::string> about;

    // The body against the held group: "name", "kind", then "listed", "joinRule" and
    // "about" when given, in that order.
    Json body(const OwnedGroup& held) const;
};

// The endpoints of groups.
namespace endpoints {
using wire::Endpoint;
inline constexpr Endpoint groups{"GET", "/groups"};
inline constexpr Endpoint makeGroup{"POST", "/groups"};
inline constexpr Endpoint group{"GET", "/groups/{id}"};
inline constexpr Endpoint updateGroup{"PATCH", "/groups/{id}"};
inline constexpr Endpoint deleteGroup{"DELETE", "/groups/{id}"};
inline constexpr Endpoint groupDashboard{"GET", "/groups/{id}/dashboard"};
inline constexpr Endpoint newGroupCode{"POST", "/groups/{id}/code"};
inline constexpr Endpoint removeGroupMember{"DELETE", "/groups/{id}/members/{memberId}"};
inline constexpr Endpoint addGroupPreset{"PUT", "/groups/{id}/presets/{presetId}"};
inline constexpr Endpoint removeGroupPreset{"DELETE", "/groups/{id}/presets/{presetId}"};
inline constexpr Endpoint groupRequests{"GET", "/groups/{id}/requests"};
inline constexpr Endpoint letInGroupRequest{"POST", "/groups/{id}/requests/{requestId}"};
inline constexpr Endpoint turnDownGroupRequest{"DELETE", "/groups/{id}/requests/{requestId}"};
inline constexpr Endpoint groupMembership{"PUT", "/groups/{id}/membership"};
inline constexpr Endpoint leaveGroup{"DELETE", "/groups/{id}/membership"};
inline constexpr Endpoint joinGroup{"POST", "/groups/{id}/join"};
inline constexpr Endpoint withdrawGroupRequest{"DELETE", "/groups/{id}/request"};
inline constexpr Endpoint joinGroupByCode{"POST", "/groups/join"};
inline constexpr Endpoint peekGroup{"POST", "/groups/peek"};
// With the query members "offset" and "seed", each only when there is one.
inline constexpr Endpoint groupFeed{"GET", "/feed/groups"};
}  // namespace endpoints

// The client of the group endpoints. Cheap to copy; it holds the client only. Every
// operation is authorised, passes any failure of its request on unchanged and
// answers the decoded reply. Ids go into the path as one segment each; codes are
// sent normalised. UI thread only.
class GroupsApi {
public:
    explicit GroupsApi(ApiClientPtr api) : m_api(std::move(api)) {}

    QCoro::Task<MyGroups> mine() const;
    // A new group with the trimmed name.
    QCoro::Task<OwnedGroup> make(QString name, std::string kind) const;
    QCoro::Task<OwnedGroup> get(QString id) const;
    QCoro::Task<> remove(QString id) const;
    QCoro::Task<GroupDashboard> dashboard(QString id) const;
    QCoro::Task<std::vector<GroupRequest>> requests(QString id) const;
    QCoro::Task<> turnDown(QString id, QString requestId) const;
    QCoro::Task<> count(QString id, bool counted) const;
    QCoro::Task<> leave(QString id) const;
    QCoro::Task<GroupJoin> join(QString id) const;
    QCoro::Task<> stopAsking(QString id) const;
    // Joins by code; the reply is not read: an accepted request is membership.
    QCoro::Task<> joinByCode(QString code) const;
    // 404: no group has this code.
    QCoro::Task<GroupPeek> peek(QString code) const;
    QCoro::Task<GroupFeedPage> feed(std::optional<int64_t> offset,
                                    std::optional<int64_t> seed) const;
    // A request that answers the group, or anything else: its reply as it came.
    // `values` fill the endpoint's placeholders after the group id.
    QCoro::Task<std::optional<Json>> change(wire::Endpoint endpoint, QString id,
                                            std::optional<QString> second,
                                            std::optional<Json> body) const;

    const ApiClientPtr& client() const { return m_api; }

private:
    ApiClientPtr m_api;
};

inline const platform::Provider<GroupsApi> groupsApiProvider{
    [](platform::Ref& ref) { return GroupsApi(ref.watch(apiProvider)); },
    {.name = "groupsApiProvider"}};

// The user's groups (GET /groups). Dropped when nobody watches; no retry.
extern const platform::FutureProvider<MyGroups> myGroupsProvider;

// The joined list of myGroupsProvider, with its loading and error states.
extern const platform::Provider<platform::AsyncValue<std::vector<JoinedGroup>>>
    joinedGroupsProvider;

// The group feed's state. The first value holds no cards, no seed, more true.
struct GroupFeedState {
    std::vector<GroupCard> cards;
    std::optional<int64_t> seed;
    bool more = true;
    bool loading = false;
    bool failed = false;
    bool operator==(const GroupFeedState&) const = default;
};

// Pages through the group feed with the server's seed. It starts again from the
// first value whenever the signed-in account changes; it loads nothing by itself.
// Every page request carries the feed's generation, bumped by each refresh and
// each restart, so an answer for an earlier feed (a first page too, which has no
// seed to tell it apart) changes nothing. UI thread only.
class GroupFeed : public platform::Notifier<GroupFeedState> {
public:
    // Empties the feed and loads its first page. Never fails.
    QCoro::Task<> refresh();
    // Loads the next page unless one is loading or no more follow. A failure is kept
    // as `failed`, the cards stay. Never fails.
    QCoro::Task<> more();
    // Every card with this id becomes `card`, or goes when it is none.
    void replace(const std::string& id, std::optional<GroupCard> card);

    uint64_t generation() const { return m_generation; }

protected:
    GroupFeedState build() override;

private:
    uint64_t m_generation = 0;
};

inline const platform::NotifierProvider<GroupFeed> groupFeedProvider{{.name = "groupFeedProvider"}};

// The organiser's copy of one group, keyed by its id, that sends every change and
// holds what the server answered. UI thread only.
class OrganisedGroup : public platform::AsyncNotifier<OwnedGroup> {
public:
    explicit OrganisedGroup(std::string id) : m_id(std::move(id)) {}

    const std::string& id() const { return m_id; }
    // The organiser's changes. Each sends its request; an object answered is the new
    // group, anything else is followed by GET /groups/{id}. Then replace(). A failure
    // of either request is thrown and leaves the held group unchanged.
    // PATCH /groups/{id} with the settings against the held group; fails at once
    // without one.
    QCoro::Task<> settings(GroupSettings settings);
    QCoro::Task<> addPreset(QString presetId, bool withSchedules);
    QCoro::Task<> removePreset(QString presetId);
    QCoro::Task<> removeMember(QString memberId);
    QCoro::Task<> letIn(QString requestId);
    QCoro::Task<> newCode();
    // Holds `group` (no loading state in between) and drops myGroupsProvider.
    void replace(OwnedGroup group);
    // The held group with `count` people asking to join; nothing without one.
    void asking(int64_t count);

protected:
    QCoro::Task<OwnedGroup> build() override;

private:
    // `second` fills the endpoint's placeholder after the group's id.
    QCoro::Task<> change(wire::Endpoint endpoint, std::optional<QString> second = std::nullopt,
                         std::optional<Json> body = std::nullopt);

    std::string m_id;
};

extern const platform::Family<std::string, platform::AsyncNotifierProvider<OrganisedGroup>>
    organisedGroupProvider;

// The weekly totals of a group by id. Dropped when unwatched; no retry.
extern const platform::Family<std::string, platform::FutureProvider<GroupDashboard>>
    groupDashboardProvider;

}  // namespace quill::cloud
