/*
 * Turns the server's JSON about groups into values, sends the group requests, and holds the
 * results as state for the screens. GroupsApi methods build a request, await it and, where the
 * reply matters, parse it with the fromJson functions. The providers and the two notifiers,
 * GroupFeed and OrganisedGroup, call GroupsApi and publish what comes back. GroupFeed collects
 * pages and uses a generation number to ignore replies that a refresh or rebuild has overtaken.
 * OrganisedGroup holds one group, and each change it stores also invalidates myGroupsProvider,
 * from which the joined list is derived.
 */
#include "cloud/groups.h"

#include "cloud/account_notifier.h"
#include "cloud/api_errors.h"
#include "l10n/l10n.h"

#include <QRegularExpression>

#include <set>

namespace quill::cloud {

namespace {

// A member that may be absent or null: false then; JSON true or false as it is; any
// other value fails.
std::optional<int64_t> optCount(const Json& json, const char* key) {
    // optNumber settles whether there is a number at all; only then does wire::integer read the
    // member again as a count. An empty result stays distinct from a count of 0.
    const std::optional<double> number = wire::optNumber(json, key);
    if (!number) return std::nullopt;
    return wire::integer(json, key);
}

// A group without a room gives an empty optional. A room that is present must parse, since a
// failure in RoomSummary::fromJson also fails the group being read.
std::optional<RoomSummary> roomOf(const Json& json) {
    const std::optional<Json> room = wire::optObject(json, "room");
    if (!room) return std::nullopt;
    return RoomSummary::fromJson(*room);
}

// A list member whose entries must be objects.
template <class T>
std::vector<T> entriesOf(const Json& json, const char* key) {
    std::vector<T> out;
    for (const Json& entry : wire::optList(json, key)) {
        // One entry of the wrong type fails the whole list instead of being skipped, so
        // T::fromJson only ever gets objects from here. The key goes into the message to tell
        // which list was bad.
        if (!entry.is_object()) throw BadReplyError(std::string("an entry of \"") + key + "\"");
        out.push_back(T::fromJson(entry));
    }
    return out;
}

// "@" and the handle, or the display name, or the catalogue's "No name set".
QString shown(const std::optional<std::string>& displayName,
              const std::optional<std::string>& handle, const l10n::AppLocalizations& texts) {
    // The display name is tried first, so a member with both a name and the handle "ada" is shown
    // by name; with the handle alone the result is "@ada".
    if (displayName) return QString::fromStdString(*displayName);
    if (handle) return QStringLiteral("@") + QString::fromStdString(*handle);
    return texts.groupsNoName();
}

// QString::number ignores the locale, so 1200 becomes "1200" without a group separator, as a query
// value needs.
QString whole(int64_t value) {
    return QString::number(value);
}

}  // namespace

QString normaliseGroupCode(const QString& text) {
    // The Unicode option lets \s match blanks beyond ASCII, such as a no-break space pasted along
    // with a code. Being static, the pattern is built once.
    static const QRegularExpression blanks(QStringLiteral("[\\s-]"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    out.remove(blanks);
    // Upper case comes last, so "ab-12 cd" becomes "AB12CD". Text made only of blanks and hyphens
    // becomes empty, and no error is raised here.
    return out.toUpper();
}

QString groupLink(const QString& code, const QString& site) {
    // The code sits behind "#", and browsers do not send that part of an address to the server.
    // The site is joined as it stands, so it must not end in a slash.
    return site + QStringLiteral("/g#") + normaliseGroupCode(code);
}

QString groupLink(const QString& code) {
    return groupLink(code, buildSiteAddress());
}

GroupMember GroupMember::fromJson(const Json& json) {
    return GroupMember{wire::text(json, "id"), wire::optText(json, "displayName"),
                       wire::optText(json, "handle"), wire::optText(json, "avatarUrl")};
}

QString GroupMember::shownName(const l10n::AppLocalizations& texts) const {
    return shown(displayName, handle, texts);
}

// A link whose reply leaves out withSchedules counts as one that includes the schedules.
GroupPresetLink GroupPresetLink::fromJson(const Json& json) {
    return GroupPresetLink{wire::text(json, "presetId"), wire::text(json, "name"),
                           wire::flag(json, "withSchedules", true)};
}

JoinedGroup JoinedGroup::fromJson(const Json& json) {
    JoinedGroup group;
    group.id = wire::text(json, "id");
    group.name = wire::text(json, "name");
    // A reply without a kind gives "other", the same fallback that the owned group, the card and
    // the peek use.
    group.kind = wire::optText(json, "kind").value_or("other");
    group.counted = wire::flag(json, "counted");
    group.room = roomOf(json);
    return group;
}

OwnedGroup OwnedGroup::fromJson(const Json& json) {
    OwnedGroup group;
    group.id = wire::text(json, "id");
    group.name = wire::text(json, "name");
    group.kind = wire::optText(json, "kind").value_or("other");
    group.joinCode = wire::text(json, "joinCode");
    group.memberCount = wire::integer(json, "memberCount", 0);
    // The fallbacks describe an open group: listed unless the reply says otherwise, and joinRule
    // "open" when none is given.
    group.listed = wire::flag(json, "listed", true);
    group.joinRule = wire::optText(json, "joinRule").value_or("open");
    group.about = wire::optText(json, "about");
    group.hidden = wire::flag(json, "hidden");
    group.requests = wire::integer(json, "requests", 0);
    // Only an array sets members, and an empty array sets an empty list. With the member absent or
    // of another type, the field keeps its initial value.
    if (const auto members = json.find("members"); members != json.end() && members->is_array()) {
        std::vector<GroupMember> list;
        for (const Json& entry : *members) list.push_back(GroupMember::fromJson(entry));
        group.members = std::move(list);
    }
    group.presets = entriesOf<GroupPresetLink>(json, "presets");
    group.room = roomOf(json);
    return group;
}

JoinedGroup OwnedGroup::asJoined() const {
    // OwnedGroup reads no counted value from the server, so the joined form is given false.
    return JoinedGroup{id, name, kind, false, room};
}

// Works on a copy, so the group held in a notifier's state stays as it was until the copy is
// stored through OrganisedGroup::replace.
OwnedGroup OwnedGroup::withRequests(int64_t count) const {
    OwnedGroup copy = *this;
    copy.requests = count;
    return copy;
}

MyGroups MyGroups::fromJson(const Json& json) {
    MyGroups groups;
    groups.owned = entriesOf<OwnedGroup>(json, "owned");
    groups.joined = entriesOf<JoinedGroup>(json, "joined");
    return groups;
}

FollowedMember FollowedMember::fromJson(const Json& json) {
    // The handle is not kept in the result; the call remains only for the check that wire::text
    // makes on that member.
    wire::text(json, "handle");
    return FollowedMember{wire::text(json, "name"), wire::optText(json, "avatarUrl")};
}

GroupCard GroupCard::fromJson(const Json& json) {
    GroupCard card;
    card.id = wire::text(json, "id");
    card.name = wire::text(json, "name");
    card.kind = wire::optText(json, "kind").value_or("other");
    card.about = wire::optText(json, "about");
    card.members = wire::integer(json, "members", 0);
    card.live = wire::flag(json, "live");
    card.here = wire::integer(json, "here", 0);
    card.followed = entriesOf<FollowedMember>(json, "followed");
    card.followedCount = wire::integer(json, "followedCount", 0);
    card.joinRule = wire::optText(json, "joinRule").value_or("open");
    card.requested = wire::flag(json, "requested");
    card.full = wire::flag(json, "full");
    return card;
}

// Returns a changed copy, which can be handed to GroupFeed::replace to swap the card in the feed.
GroupCard GroupCard::asked(bool value) const {
    GroupCard copy = *this;
    copy.requested = value;
    return copy;
}

GroupWeek GroupWeek::fromJson(const Json& json) {
    GroupWeek week;
    const std::string text = wire::text(json, "week");
    week.week = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
    // fromString reports a bad text through an invalid QDateTime and does not throw, so without
    // this check a week with no usable date would pass on.
    if (!week.week.isValid()) throw BadReplyError("reply member \"week\" is not a date-time");
    // These three counts are read as optionals, so a week whose figures are left out can be told
    // from a week in which nothing ran.
    week.ran = optCount(json, "ran");
    week.focusMinutes = optCount(json, "focusMinutes");
    week.onTime = optCount(json, "onTime");
    return week;
}

GroupPresetWeeks GroupPresetWeeks::fromJson(const Json& json) {
    return GroupPresetWeeks{wire::text(json, "presetId"), wire::text(json, "name"),
                            wire::flag(json, "scheduled"), entriesOf<GroupWeek>(json, "weeks")};
}

GroupDashboard GroupDashboard::fromJson(const Json& json) {
    GroupDashboard dashboard;
    // When the reply names no threshold, 5 is assumed.
    dashboard.minMembers = wire::integer(json, "minMembers", 5);
    dashboard.memberCount = wire::integer(json, "memberCount", 0);
    // Unlike memberCount, which falls back to 0, a missing counted stays empty.
    dashboard.counted = optCount(json, "counted");
    dashboard.weeks = entriesOf<GroupWeek>(json, "weeks");
    dashboard.presets = entriesOf<GroupPresetWeeks>(json, "presets");
    return dashboard;
}

GroupRequest GroupRequest::fromJson(const Json& json) {
    return GroupRequest{wire::text(json, "id"), wire::optText(json, "displayName"),
                        wire::optText(json, "handle"), wire::optText(json, "avatarUrl"),
                        wire::isoTime(json, "askedAt")};
}

QString GroupRequest::shownName(const l10n::AppLocalizations& texts) const {
    return shown(displayName, handle, texts);
}

GroupPeek GroupPeek::fromJson(const Json& json) {
    GroupPeek peek;
    peek.id = wire::text(json, "id");
    peek.name = wire::text(json, "name");
    peek.kind = wire::optText(json, "kind").value_or("other");
    peek.about = wire::optText(json, "about");
    peek.members = wire::integer(json, "members", 0);
    peek.yours = wire::flag(json, "yours");
    peek.member = wire::flag(json, "member");
    peek.full = wire::flag(json, "full");
    return peek;
}

GroupJoin GroupJoin::fromReply(const std::optional<Json>& reply) {
    const Json& object = wire::object(reply);
    const auto joined = object.find("joined");
    GroupJoin out;
    // Presence decides, not the value: a reply of {} or {"joined": null} gives false, while
    // {"joined": {"id": "a"}} gives true.
    out.joined = joined != object.end() && !joined->is_null();
    // The name only helps the message; a reply without it (or with another type)
    // still tells what happened.
    if (const auto name = object.find("name"); name != object.end() && name->is_string())
        out.name = name->get<std::string>();
    return out;
}

Json GroupSettings::body(const OwnedGroup& held) const {
    // Name and kind are always sent, filled from the held group when unset; the rest go in only
    // when set. Setting just listed to false on a group "Maths" of kind "other" sends that name,
    // that kind and listed false.
    Json out{{"name", name.value_or(held.name)}, {"kind", kind.value_or(held.kind)}};
    if (listed) out["listed"] = *listed;
    if (joinRule) out["joinRule"] = *joinRule;
    if (about) out["about"] = *about;
    return out;
}

// ---- GroupsApi ----

QCoro::Task<MyGroups> GroupsApi::mine() const {
    // The client is copied into the coroutine's frame, so nothing reads this GroupsApi object
    // after the wait. The methods below do the same, and take their arguments by value for the
    // same reason: a reference could dangle once the caller has moved on.
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::groups);
    const std::optional<Json> reply = co_await request.send(*api);
    co_return MyGroups::fromJson(wire::object(reply));
}

QCoro::Task<OwnedGroup> GroupsApi::make(QString name, std::string kind) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::makeGroup);
    // Only the name's ends are trimmed. A name of blanks alone is sent as an empty string, and the
    // kind goes out unchanged.
    const Json body{{"name", name.trimmed().toStdString()}, {"kind", kind}};
    const std::optional<Json> reply = co_await request.send(*api, body);
    co_return OwnedGroup::fromJson(wire::object(reply));
}

// Serves both the first load of OrganisedGroup and its reload after a change whose reply carries
// no group.
QCoro::Task<OwnedGroup> GroupsApi::get(QString id) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::group, {id});
    const std::optional<Json> reply = co_await request.send(*api);
    co_return OwnedGroup::fromJson(wire::object(reply));
}

// The reply is dropped, and no provider is refreshed from here; GroupsApi only talks to the
// server, so the caller has to invalidate what it shows.
QCoro::Task<> GroupsApi::remove(QString id) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::deleteGroup, {id});
    co_await request.send(*api);
}

QCoro::Task<GroupDashboard> GroupsApi::dashboard(QString id) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::groupDashboard, {id});
    const std::optional<Json> reply = co_await request.send(*api);
    co_return GroupDashboard::fromJson(wire::object(reply));
}

QCoro::Task<std::vector<GroupRequest>> GroupsApi::requests(QString id) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::groupRequests, {id});
    const std::optional<Json> reply = co_await request.send(*api);
    std::vector<GroupRequest> out;
    // This reply is a bare list, not an object with a list member, so entriesOf does not fit; the
    // same rule holds that one bad entry fails the call.
    for (const Json& entry : wire::list(reply)) {
        if (!entry.is_object()) throw BadReplyError("a request that is not an object");
        out.push_back(GroupRequest::fromJson(entry));
    }
    co_return out;
}

QCoro::Task<> GroupsApi::turnDown(QString id, QString requestId) const {
    const ApiClientPtr api = m_api;
    // The values fill the path in order: the group's id first, then the request's.
    const wire::Request request(endpoints::turnDownGroupRequest, {id, requestId});
    co_await request.send(*api);
}

QCoro::Task<> GroupsApi::count(QString id, bool counted) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::groupMembership, {id});
    const Json body{{"counted", counted}};
    co_await request.send(*api, body);
}

QCoro::Task<> GroupsApi::leave(QString id) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::leaveGroup, {id});
    co_await request.send(*api);
}

QCoro::Task<GroupJoin> GroupsApi::join(QString id) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::joinGroup, {id});
    // The request has nothing to say but still sends an empty JSON object as its body.
    const Json body = Json::object();
    const std::optional<Json> reply = co_await request.send(*api, body);
    // Success alone does not mean membership: GroupJoin::joined is false when the reply holds no
    // joined member.
    co_return GroupJoin::fromReply(reply);
}

QCoro::Task<> GroupsApi::stopAsking(QString id) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::withdrawGroupRequest, {id});
    co_await request.send(*api);
}

QCoro::Task<> GroupsApi::joinByCode(QString code) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::joinGroupByCode);
    // Normalising here means a code typed as "ab-12" and one copied as "AB12" send the same text;
    // peek does likewise, so both calls agree on the code.
    const Json body{{"code", normaliseGroupCode(code).toStdString()}};
    co_await request.send(*api, body);
}

QCoro::Task<GroupPeek> GroupsApi::peek(QString code) const {
    const ApiClientPtr api = m_api;
    const wire::Request request(endpoints::peekGroup);
    const Json body{{"code", normaliseGroupCode(code).toStdString()}};
    const std::optional<Json> reply = co_await request.send(*api, body);
    co_return GroupPeek::fromJson(wire::object(reply));
}

QCoro::Task<GroupFeedPage> GroupsApi::feed(std::optional<int64_t> offset,
                                           std::optional<int64_t> seed) const {
    const ApiClientPtr api = m_api;
    // An absent offset or seed is handed to wire::query as nullopt instead of as a made-up number
    // such as 0.
    const std::optional<QString> offsetText =
        offset ? std::optional<QString>(whole(*offset)) : std::nullopt;
    const std::optional<QString> seedText =
        seed ? std::optional<QString>(whole(*seed)) : std::nullopt;
    const QString query = wire::query({{"offset", offsetText}, {"seed", seedText}});
    const wire::Request request(endpoints::groupFeed, {}, query);
    const std::optional<Json> reply = co_await request.send(*api);
    const Json& object = wire::object(reply);
    GroupFeedPage page;
    for (const Json& entry : wire::listMember(object, "groups")) {
        if (!entry.is_object()) throw BadReplyError("a group card that is not an object");
        page.groups.push_back(GroupCard::fromJson(entry));
    }
    // The seed has no fallback here: GroupFeed stores it and sends it back with the request for
    // the next page.
    page.seed = wire::integer(object, "seed");
    page.more = wire::flag(object, "more");
    co_return page;
}

// The common path for all edits of an organised group. The second path value is optional, because
// some endpoints name only the group and others also a preset, member or request. The reply is
// returned unparsed, so that OrganisedGroup::change can choose between reading it and loading the
// group again.
QCoro::Task<std::optional<Json>> GroupsApi::change(wire::Endpoint endpoint, QString id,
                                                   std::optional<QString> second,
                                                   std::optional<Json> body) const {
    const ApiClientPtr api = m_api;
    const wire::Request request =
        second ? wire::Request(endpoint, {id, *second}) : wire::Request(endpoint, {id});
    std::optional<Json> reply = co_await request.send(*api, std::move(body));
    co_return reply;
}

// ---- Entries ----

namespace {

QCoro::Task<MyGroups> loadMine(platform::Ref ref) {
    // The service is watched, not just read, so the list depends on groupsApiProvider.
    const GroupsApi groups = ref.watch(groupsApiProvider);
    co_return co_await groups.mine();
}

// The id is taken by value because the provider's factory only has a reference to it, while this
// coroutine may still run after the factory has returned.
QCoro::Task<GroupDashboard> loadDashboard(platform::Ref ref, std::string id) {
    const GroupsApi groups = ref.watch(groupsApiProvider);
    co_return co_await groups.dashboard(QString::fromStdString(id));
}

}  // namespace

// With retries off, a failed load stays an error, which joinedGroupsProvider passes on to its
// watchers.
const platform::FutureProvider<MyGroups> myGroupsProvider{
    [](platform::Ref& ref) { return loadMine(ref); },
    {.name = "myGroupsProvider", .autoDispose = true, .retry = platform::RetryPolicy::none()}};

const platform::Provider<platform::AsyncValue<std::vector<JoinedGroup>>> joinedGroupsProvider{
    [](platform::Ref& ref) {
        using Joined = platform::AsyncValue<std::vector<JoinedGroup>>;
        const platform::AsyncValue<MyGroups>& all = ref.watch(myGroupsProvider);
        // The error is tested before the value, so a failed reload shows as an error even if an
        // older list is still held.
        if (all.hasError()) return Joined::error(all.error());
        const MyGroups* held = all.valueOrNull();
        if (!held) return Joined::loading();
        Joined out = Joined::data(held->joined);
        // While a reload runs, the old list stays available and is marked as reloading, so
        // watchers need not fall back to an empty loading state.
        return all.isLoading() ? out.reloading() : out;
    },
    {.name = "joinedGroupsProvider", .autoDispose = true}};

GroupFeedState GroupFeed::build() {
    // Only the account's id matters: another account, or none, starts a new feed.
    ref().watch(accountProvider.select([](const std::optional<Account>& account) {
        return account ? std::optional<std::string>(account->id) : std::nullopt;
    }));
    // A page still on its way for the previous account now carries an old generation, and more()
    // drops it when it arrives.
    ++m_generation;
    return GroupFeedState{};
}

// The order matters. The new generation disowns a request in progress, and the fresh state clears
// its loading flag; otherwise more() would see loading set and return without asking for anything.
QCoro::Task<> GroupFeed::refresh() {
    auto hold = keepAlive();
    ++m_generation;
    setState(GroupFeedState{});
    co_await more();
}

QCoro::Task<> GroupFeed::more() {
    auto hold = keepAlive();
    // Only one page is fetched at a time, and none after the server has reported the end. A caller
    // gets no error in either case, just a task that finishes at once.
    if (state().loading || !state().more) co_return;
    // Cards, seed and generation are copied before the wait, because the state may be replaced
    // while the request is out.
    const std::vector<GroupCard> held = state().cards;
    const std::optional<int64_t> seed = state().seed;
    const uint64_t generation = m_generation;
    GroupFeedState loading = state();
    loading.loading = true;
    loading.failed = false;
    // Published before the first wait, so that a second call made meanwhile stops at the check
    // above.
    setState(std::move(loading));
    const GroupsApi groups = ref().read(groupsApiProvider);
    // The seed alone cannot tell a first page of the feed before a refresh from one
    // after it: the generation can.
    const auto current = [&] { return generation == m_generation && state().seed == seed; };
    // The first page is asked for without an offset; with 20 cards held, the next request says 20.
    // Cards dropped as repeats do not count: if that second page brings 20 cards of which 2 are
    // repeats, 38 are held and the next offset is 38.
    const std::optional<int64_t> offset =
        held.empty() ? std::nullopt : std::optional<int64_t>(static_cast<int64_t>(held.size()));
    try {
        const GroupFeedPage page = co_await groups.feed(offset, seed);
        // An overtaken reply must leave the state alone, including its loading flag, which by now
        // belongs to a newer request. mounted() is asked first, so state() is not touched on a
        // notifier that is gone.
        if (!mounted() || !current()) co_return;
        GroupFeedState next = state();
        next.cards = held;
        std::set<std::string> shown;
        for (const GroupCard& card : held) shown.insert(card.id);
        for (const GroupCard& card : page.groups) {
            // insert reports false for an id already in the set, which drops repeats of held cards
            // and repeats within the page alike. The first copy keeps its place.
            if (shown.insert(card.id).second) next.cards.push_back(card);
        }
        next.seed = page.seed;
        next.more = page.more;
        next.loading = false;
        setState(std::move(next));
    } catch (...) {
        // The same test as for a good reply: the failure of an overtaken request must not mark the
        // newer feed as failed.
        if (!mounted() || !current()) co_return;
        GroupFeedState next = state();
        next.loading = false;
        // Cards, seed and more are left as they were, so calling more() again asks for the same
        // page. The exception goes no further; callers learn of it only through this flag.
        next.failed = true;
        setState(std::move(next));
    }
}

// With a card, the entry of that id is swapped in its place, so the order holds; with nullopt it
// is left out. An id that is not in the feed changes no card, though the state is still set anew.
void GroupFeed::replace(const std::string& id, std::optional<GroupCard> card) {
    GroupFeedState next = state();
    std::vector<GroupCard> cards;
    for (const GroupCard& held : next.cards) {
        if (held.id != id) {
            cards.push_back(held);
        } else if (card) {
            cards.push_back(*card);
        }
    }
    next.cards = std::move(cards);
    setState(std::move(next));
}

QCoro::Task<OwnedGroup> OrganisedGroup::build() {
    const GroupsApi groups = ref().watch(groupsApiProvider);
    // The id is converted into a local before the wait, so the request does not depend on this
    // object's field.
    const QString id = QString::fromStdString(m_id);
    co_return co_await groups.get(id);
}

QCoro::Task<> OrganisedGroup::change(wire::Endpoint endpoint, std::optional<QString> second,
                                     std::optional<Json> body) {
    // The hold lasts until the coroutine ends, across one or two waits. If a request fails, the
    // exception reaches the caller and the held group stays as it was.
    auto hold = keepAlive();
    const GroupsApi groups = ref().read(groupsApiProvider);
    const QString id = QString::fromStdString(m_id);
    const std::optional<Json> reply =
        co_await groups.change(endpoint, id, std::move(second), std::move(body));
    std::optional<OwnedGroup> next;
    // An endpoint that answers with the group saves a request; any other reply, or none, leads to
    // a second request for the group's present form.
    if (reply && reply->is_object()) {
        next = OwnedGroup::fromJson(*reply);
    } else {
        next = co_await groups.get(id);
    }
    if (mounted()) replace(std::move(*next));
}

QCoro::Task<> OrganisedGroup::settings(GroupSettings settings) {
    const OwnedGroup* held = state().valueOrNull();
    // Being in a coroutine, this throw reaches the caller when the task is awaited, not at the
    // call itself.
    if (!held) throw std::logic_error("no group is held yet");
    // The body is finished before the wait, since held points into the state, which may be
    // replaced while the request runs.
    Json body = settings.body(*held);
    co_await change(endpoints::updateGroup, std::nullopt, std::move(body));
}

// The preset's id becomes the second path value and the schedule choice the body; the group shown
// is then whatever change() stores.
QCoro::Task<> OrganisedGroup::addPreset(QString presetId, bool withSchedules) {
    Json body = Json::object();
    body["withSchedules"] = withSchedules;
    co_await change(endpoints::addGroupPreset, std::move(presetId), std::move(body));
}

QCoro::Task<> OrganisedGroup::removePreset(QString presetId) {
    co_await change(endpoints::removeGroupPreset, std::move(presetId));
}

QCoro::Task<> OrganisedGroup::removeMember(QString memberId) {
    co_await change(endpoints::removeGroupMember, std::move(memberId));
}

// Goes through change(), so the member list and request count come from the server and are not
// adjusted here.
QCoro::Task<> OrganisedGroup::letIn(QString requestId) {
    co_await change(endpoints::letInGroupRequest, std::move(requestId));
}

// Names neither a second path value nor a body; the new join code arrives with the group that
// change() stores.
QCoro::Task<> OrganisedGroup::newCode() {
    co_await change(endpoints::newGroupCode);
}

void OrganisedGroup::replace(OwnedGroup group) {
    setData(std::move(group));
    // The list of the user's groups holds its own copy of this group, with its name and request
    // count, and would go stale without this.
    ref().invalidate(myGroupsProvider);
}

// Sets the request count without sending a change to the server, for a caller that already knows
// it. With no group held there is nothing to correct, and the call does nothing. withRequests
// makes its copy before replace() overwrites the state that held points into.
void OrganisedGroup::asking(int64_t count) {
    const OwnedGroup* held = state().valueOrNull();
    if (!held) return;
    replace(held->withRequests(count));
}

// Each group id has its own notifier, which is given the id when it is made and uses it for its
// load and all its changes.
const platform::Family<std::string, platform::AsyncNotifierProvider<OrganisedGroup>>
    organisedGroupProvider{
        [](platform::Ref&, const std::string& id) { return std::make_unique<OrganisedGroup>(id); },
        {.name = "organisedGroupProvider",
         .autoDispose = true,
         .retry = platform::RetryPolicy::none()}};

// Kept apart from organisedGroupProvider, so a failed dashboard load does not turn the group
// itself into an error. OrganisedGroup::replace does not invalidate it.
const platform::Family<std::string, platform::FutureProvider<GroupDashboard>>
    groupDashboardProvider{
        [](platform::Ref& ref, const std::string& id) { return loadDashboard(ref, id); },
        {.name = "groupDashboardProvider",
         .autoDispose = true,
         .retry = platform::RetryPolicy::none()}};

}  // namespace quill::cloud
