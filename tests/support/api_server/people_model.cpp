/*
 * Keeps the public side of accounts in memory for the test server (creators, published presets,
 * follows, likes, reports and photos) and answers the HTTP routes over it. Handlers registered by
 * installPeopleRoutes() work out the calling account, find or change records in the model, and
 * turn them into JSON through refOf() and the forms built on it. Creators are keyed by handle, and
 * presets and follows refer to them by that handle, so a handle without a creator has to be
 * tolerated when answers are built. Publishing also writes to the account's synced presets, which
 * is how a device learns the page's slug.
 */
#include "api_server/people_model.h"

#include "api_server/request_helpers.h"
#include "api_server/test_api_server.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>
#include <functional>

namespace quill::apitest {

using Json = PeopleModel::Json;

namespace {

// Entries that are not strings are passed over, because the tags route stores whatever array it is
// sent. The comparison is exact, including case.
bool hasTag(const Json& tags, const std::string& tag) {
    return std::any_of(tags.begin(), tags.end(),
                       [&](const Json& t) { return t.is_string() && t.get<std::string>() == tag; });
}

// Folds byte by byte, so letters that take several bytes in UTF-8 keep their case. The lambda
// takes an unsigned char because std::tolower is undefined for negative values.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// Adding a handle that exists changes its name and bio and leaves its account and visibility
// settings as they were; putCreator() replaces the whole record instead.
PeopleModel::Creator& PeopleModel::addCreator(const std::string& handle, const std::string& name,
                                              const std::string& bio) {
    Creator& made = m_creators[handle];
    made.handle = handle;
    made.name = name;
    made.bio = bio;
    return made;
}

// Appending keeps the list in publishing order, oldest first; followFeed() reads it backwards to
// show the newest first. The slug is not checked here, and published() returns the first match, so
// callers have to supply a unique one.
PeopleModel::Published& PeopleModel::publish(Published preset) {
    m_published.push_back(std::move(preset));
    return m_published.back();
}

PeopleModel::Published* PeopleModel::published(const std::string& slug) {
    for (Published& preset : m_published)
        if (preset.slug == slug) return &preset;
    return nullptr;
}

// Stores the record under the handle it carries, overwriting whatever was there.
PeopleModel::Creator& PeopleModel::putCreator(Creator creator) {
    const std::string handle = creator.handle;
    return m_creators[handle] = std::move(creator);
}

void PeopleModel::renameCreator(const std::string& from, const std::string& to) {
    // An unknown handle changes nothing. A record already held under the new handle would be
    // overwritten, so the caller checks first that it is free, as saveProfile() does.
    const auto it = m_creators.find(from);
    if (it == m_creators.end()) return;
    Creator moved = std::move(it->second);
    m_creators.erase(it);
    moved.handle = to;
    m_creators[to] = std::move(moved);
    for (Published& preset : m_published)
        if (preset.creatorHandle == from) preset.creatorHandle = to;
    for (auto& [account, handles] : m_follows)
        if (handles.erase(from) > 0) handles.insert(to);
}

// A followed handle that has no creator is skipped, since setFollow() accepts a handle without
// looking it up.
void PeopleModel::forEachFollowed(const std::string& accountId,
                                  const std::function<void(const Creator&)>& visit) const {
    const auto it = m_follows.find(accountId);
    if (it == m_follows.end()) return;
    for (const std::string& handle : it->second) {
        const auto creator = m_creators.find(handle);
        if (creator != m_creators.end()) visit(creator->second);
    }
}

// Both ids have to match, so a preset with the same id in another account is not taken for this
// one.
PeopleModel::Published* PeopleModel::publishedFrom(const std::string& accountId,
                                                   const std::string& presetId) {
    for (Published& preset : m_published)
        if (preset.accountId == accountId && preset.presetId == presetId) return &preset;
    return nullptr;
}

// An unknown slug leaves the list as it is. Pointers obtained from published() or publishedFrom()
// must not be used after a removal.
void PeopleModel::unpublish(const std::string& slug) {
    m_published.erase(std::remove_if(m_published.begin(), m_published.end(),
                                     [&](const Published& p) { return p.slug == slug; }),
                      m_published.end());
}

PeopleModel::Creator* PeopleModel::creator(const std::string& handle) {
    const auto it = m_creators.find(handle);
    return it == m_creators.end() ? nullptr : &it->second;
}

// An empty account id finds nobody. Without that check a signed-out caller could match a creator
// made by addCreator(), which assigns no account.
PeopleModel::Creator* PeopleModel::creatorOfAccount(const std::string& accountId) {
    for (auto& [handle, creator] : m_creators)
        if (!accountId.empty() && creator.accountId == accountId) return &creator;
    return nullptr;
}

// Counted from the follow sets on every call, so there is no stored total to keep in step with
// setFollow().
int64_t PeopleModel::followersOf(const std::string& handle) const {
    int64_t count = 0;
    for (const auto& [account, handles] : m_follows) count += handles.count(handle);
    return count;
}

// Looks up with find() because operator[] would add an entry, which a const method cannot do.
bool PeopleModel::follows(const std::string& accountId, const std::string& handle) const {
    const auto it = m_follows.find(accountId);
    return it != m_follows.end() && it->second.count(handle) > 0;
}

// Following twice or unfollowing a handle that is not followed leaves the same state. Unfollowing
// may leave an account with an empty set, which reads as following nobody.
void PeopleModel::setFollow(const std::string& accountId, const std::string& handle, bool on) {
    if (on) {
        m_follows[accountId].insert(handle);
    } else {
        m_follows[accountId].erase(handle);
    }
}

// The smallest wire form, which pageOf() and cardOf() extend. Absent optional values are sent as
// null instead of being left out, so the keys are the same for every preset.
Json PeopleModel::refOf(const Published& preset) const {
    Json out{{"slug", preset.slug},
             {"name", preset.name},
             {"description", preset.description ? Json(*preset.description) : Json(nullptr)},
             {"publishedAt", preset.publishedAt}};
    // A preset without a handle and one whose handle has no creator both end at end(), and so both
    // get a null creator.
    const auto maker =
        preset.creatorHandle ? m_creators.find(*preset.creatorHandle) : m_creators.end();
    out["creator"] = maker != m_creators.end()
                         ? Json{{"handle", maker->second.handle}, {"name", maker->second.name}}
                         : Json(nullptr);
    out["author"] = preset.author ? Json(*preset.author) : Json(nullptr);
    out["tags"] = preset.tags;
    out["usedBy"] = preset.usedBy;
    return out;
}

// Starts from the short form, so a key added to refOf() also appears here and in cardOf() unless
// it is erased.
Json PeopleModel::pageOf(const Published& preset) const {
    Json out = refOf(preset);
    out.erase("publishedAt");
    out["definition"] = preset.definition;
    out["likes"] = likesOf(preset);
    out["runs"] = preset.runs;
    out["source"] = preset.source;
    return out;
}

// Adds what depends on the viewer to the page form. With an empty account id both "liked" and
// "following" are false, so signed-out viewers can get cards too.
Json PeopleModel::cardOf(const Published& preset, const std::string& accountId) const {
    Json out = pageOf(preset);
    out.erase("source");
    out.erase("description");
    out["avatarUrl"] = nullptr;
    out["liked"] = !accountId.empty() && preset.likedBy.count(accountId) > 0;
    out["following"] =
        !accountId.empty() && preset.creatorHandle && follows(accountId, *preset.creatorHandle);
    return out;
}

// Lists the creator's presets in publishing order. Whether the creator is public is not looked at
// here; the route decides that before calling.
Json PeopleModel::creatorPage(const Creator& creator) const {
    Json presets = Json::array();
    for (const Published& preset : m_published)
        if (preset.creatorHandle == creator.handle) presets.push_back(refOf(preset));
    return Json{{"handle", creator.handle},
                {"name", creator.name},
                {"bio", creator.bio},
                {"followers", followersOf(creator.handle)},
                {"presets", presets}};
}

// The order depends on the seed, so a caller that wants the next page has to send back the seed
// from the first answer; without it a new shuffle begins and cards may repeat or be missed.
Json PeopleModel::feedPage(const std::string& accountId, const std::optional<std::string>& tag,
                           size_t offset, std::optional<int64_t> seed) {
    if (!seed) {
        // Only seeds chosen here are recorded; one sent by the caller is used without being added
        // to seedsGiven.
        seed = ++m_nextSeed;
        seedsGiven.push_back(*seed);
    }
    // Filtered by tag before shuffling and paging, so offsets count matching presets only.
    std::vector<const Published*> order;
    for (const Published& preset : m_published)
        if (!tag || hasTag(preset.tags, *tag)) order.push_back(&preset);
    // Hashing the seed with the slug, as in "9001:pub-a", gives a shuffle that can be repeated
    // without storing it. Adding a preset does not change how the others are ordered among
    // themselves. std::hash differs between standard libraries, so a test should not expect one
    // particular order.
    const auto rank = [&](const Published* p) {
        return std::hash<std::string>{}(std::to_string(*seed) + ":" + p->slug);
    };
    // Stable, so presets with equal hashes stay in publishing order and pages remain consistent.
    std::stable_sort(order.begin(), order.end(),
                     [&](const Published* a, const Published* b) { return rank(a) < rank(b); });
    Json cards = Json::array();
    for (size_t i = offset; i < order.size() && i < offset + feedPageSize; ++i)
        cards.push_back(cardOf(*order[i], accountId));
    // With 12 matches and a page size of 10, offset 0 gives 10 cards and "more" true (10 < 12);
    // offset 10 gives 2 cards and "more" false (20 < 12 fails). An offset past the end gives an
    // empty page.
    return Json{
        {"presets", cards}, {"more", offset + feedPageSize < order.size()}, {"seed", *seed}};
}

// Results keep publishing order. Empty search words match every preset, while a tag, when given,
// has to match exactly.
Json PeopleModel::directoryPage(const std::string& words, const std::optional<std::string>& tag,
                                size_t offset) const {
    const std::string wanted = lower(words);
    std::vector<const Published*> found;
    for (const Published& preset : m_published) {
        if (tag && !hasTag(preset.tags, *tag)) continue;
        const auto maker =
            preset.creatorHandle ? m_creators.find(*preset.creatorHandle) : m_creators.end();
        // A preset without a known creator gets an empty name, which cannot contain a non-empty
        // search text, so it can still be found by its own name.
        const std::string creatorName = maker != m_creators.end() ? maker->second.name : "";
        // Dropped only when both names lack the text. The text may stand anywhere in a name and
        // case is ignored: "ANN" finds a preset called "Planning".
        if (!wanted.empty() && lower(preset.name).find(wanted) == std::string::npos &&
            lower(creatorName).find(wanted) == std::string::npos)
            continue;
        found.push_back(&preset);
    }
    Json rows = Json::array();
    for (size_t i = offset; i < found.size() && i < offset + directoryPageSize; ++i)
        rows.push_back(refOf(*found[i]));
    return Json{{"presets", rows}, {"more", offset + directoryPageSize < found.size()}};
}

// Walks the list from its end to put the latest published first. The whole feed is returned,
// without pages.
Json PeopleModel::followFeed(const std::string& accountId) const {
    Json out = Json::array();
    for (auto it = m_published.rbegin(); it != m_published.rend(); ++it)
        if (it->creatorHandle && follows(accountId, *it->creatorHandle)) out.push_back(refOf(*it));
    return out;
}

// The account's own view, so it is filled in even when the profile is not public.
Json PeopleModel::profileOf(const std::string& accountId) const {
    for (const auto& [handle, creator] : m_creators) {
        if (creator.accountId != accountId || accountId.empty()) continue;
        return Json{{"handle", creator.handle},
                    {"name", creator.name},
                    {"bio", creator.bio},
                    {"public", creator.isPublic},
                    {"indexable", creator.indexable},
                    {"url", "https://quillmere.example/u/" + creator.handle},
                    {"followers", followersOf(creator.handle)}};
    }
    // Becomes a JSON null, which tells the caller that the account has no profile yet.
    return nullptr;
}

// ---- Routes ----

namespace {

// Separates a missing key (none) from one sent without a value (an empty string). Percent escapes
// are decoded, but a plus sign stays a plus sign.
std::optional<std::string> queryValue(const RecordedRequest& request, const char* key) {
    const QUrlQuery query(QString::fromLatin1(request.query));
    if (!query.hasQueryItem(QString::fromLatin1(key))) return std::nullopt;
    return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).toStdString();
}

// A missing offset and a negative one both give 0, so "-5" starts at the beginning. std::stoll
// throws when the text does not start with a number.
size_t offsetOf(const RecordedRequest& request) {
    const auto text = queryValue(request, "offset");
    return text ? static_cast<size_t>(std::max(0LL, std::stoll(*text))) : 0;
}

// A handle made from a display name: its letters and digits in lower case.
std::string handleFromName(const std::string& name, PeopleModel& people) {
    // Characters other than letters and digits are dropped: "Ann Lee 2" becomes "annlee2".
    std::string base;
    for (const unsigned char c : name)
        if (std::isalnum(c)) base += static_cast<char>(std::tolower(c));
    // Handles have to start with a letter, so "42" becomes "user42" and an empty name becomes
    // "user". Short results are then filled up with underscores to three characters: "Al" becomes
    // "al_".
    if (base.empty() || !std::isalpha(static_cast<unsigned char>(base[0]))) base = "user" + base;
    while (base.size() < 3) base += '_';
    // Cutting at 24 leaves six places for a number within the 30 characters that saveProfile()
    // accepts.
    base = base.substr(0, 24);
    std::string handle = base;
    // The first number tried is 2, so when "annlee" is taken the next candidate is "annlee2".
    for (int n = 2; people.creator(handle); ++n) handle = base + std::to_string(n);
    return handle;
}

}  // namespace

// Creates or updates the caller's creator, then copies the name and handle into the account's user
// object, which is the answer. The handle is checked for form and ownership before the creator is
// touched.
ScriptedReply saveProfile(const RecordedRequest& request, ApiModel& model) {
    const std::string id = accountOf(request, model);
    ApiModel::Account* account = model.accountById(id);
    if (!account) return detail(401, "Not signed in");
    const auto body = objectBody(request);
    if (!body) return detail(400, "Send an object");
    // The age band (asked before rooms) is kept on the account alone.
    if (const auto band = body->find("ageBand"); band != body->end()) {
        if (!band->is_string() || (*band != "under-13" && *band != "13-17" && *band != "18-plus"))
            return detail(400, "Unknown age band");
        account->user["ageBand"] = *band;
        // A body with only the age band stops here. Going on would read the missing display name
        // as empty and create or rename a profile.
        if (body->size() == 1) return ScriptedReply::json(200, account->user);
    }
    PeopleModel& people = model.people();
    // A member of the wrong type counts as not sent.
    auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = body->find(key);
        if (it == body->end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    const auto handle = text("handle");
    // Allows 3 to 30 characters: a lower-case letter, then 2 to 29 lower-case letters, digits or
    // underscores.
    static const QRegularExpression valid(QStringLiteral("^[a-z][a-z0-9_]{2,29}$"));
    if (handle && !valid.match(QString::fromStdString(*handle)).hasMatch())
        return detail(400, "That handle cannot be used");
    if (handle) {
        // Sending one's own current handle passes. A creator without an account counts as somebody
        // else's.
        const PeopleModel::Creator* holder = people.creator(*handle);
        if (holder && holder->accountId != id) return detail(400, "That handle is taken");
    }
    // A missing display name empties the name, whereas a missing bio keeps the earlier one.
    const std::string name = text("displayName").value_or("");
    PeopleModel::Creator* mine = people.creatorOfAccount(id);
    // A handle that was sent wins, then the one already held; one is made from the name only for
    // an account without a creator.
    const std::string wanted = handle ? *handle
                               : mine ? mine->handle
                                      : handleFromName(name, people);
    // Starting from a copy of the current record carries over the settings the body does not
    // mention.
    PeopleModel::Creator made = mine ? *mine : PeopleModel::Creator{};
    made.handle = wanted;
    made.accountId = id;
    made.name = name;
    made.bio = text("bio").value_or(made.bio);
    if (const auto it = body->find("profilePublic"); it != body->end() && it->is_boolean())
        made.isPublic = it->get<bool>();
    if (const auto it = body->find("indexable"); it != body->end() && it->is_boolean())
        made.indexable = it->get<bool>();
    // A new handle moves the creator's presets and followers along; the old one is free.
    if (mine && mine->handle != wanted) people.renameCreator(mine->handle, wanted);
    people.putCreator(made);
    account->user["displayName"] = name;
    account->user["handle"] = wanted;
    return ScriptedReply::json(200, account->user);
}

// Handlers that need an account treat an empty id from accountOf() as not signed in and answer
// 401. The directory, feed and public pages answer without an account.
void installPeopleRoutes(TestApiServer& server) {
    server.route("GET", "/public/directory", [](const RecordedRequest& request, ApiModel& model) {
        return ScriptedReply::json(
            200, model.people().directoryPage(queryValue(request, "q").value_or(""),
                                              queryValue(request, "tag"), offsetOf(request)));
    });
    server.route("GET", "/feed/presets", [](const RecordedRequest& request, ApiModel& model) {
        std::optional<int64_t> seed;
        // Stays none on a first request, which makes feedPage() choose a seed and return it in the
        // answer.
        if (const auto text = queryValue(request, "seed")) seed = std::stoll(*text);
        return ScriptedReply::json(
            200, model.people().feedPage(accountOf(request, model), queryValue(request, "tag"),
                                         offsetOf(request), seed));
    });
    server.route(
        "GET", "/public/presets/{slug}", [](const RecordedRequest& request, ApiModel& model) {
            const PeopleModel::Published* preset = model.people().published(segmentAt(request, 2));
            if (!preset) return detail(404, "Not found");
            return ScriptedReply::json(200, model.people().pageOf(*preset));
        });
    // One handler serves the three methods. GET passes both changes below and only reports the
    // current state, so the answer has the same form in each case.
    for (const char* method : {"GET", "PUT", "DELETE"}) {
        server.route(
            method, "/public/presets/{slug}/like",
            [](const RecordedRequest& request, ApiModel& model) {
                const std::string id = accountOf(request, model);
                if (id.empty()) return detail(401, "Not signed in");
                PeopleModel::Published* preset = model.people().published(segmentAt(request, 2));
                if (!preset) return detail(404, "Not found");
                if (request.method == "PUT") preset->likedBy.insert(id);
                if (request.method == "DELETE") preset->likedBy.erase(id);
                return ScriptedReply::json(200, Json{{"liked", preset->likedBy.count(id) > 0},
                                                     {"likes", model.people().likesOf(*preset)}});
            });
    }
    // Group reports are registered here as well because they are kept in the same list as those on
    // presets and profiles.
    const std::pair<const char*, const char*> reportRoutes[] = {
        {"/public/presets/{slug}/report", "preset"},
        {"/public/creators/{handle}/report", "profile"},
        {"/groups/{id}/report", "group"}};
    for (const auto& [pattern, kind] : reportRoutes) {
        // Copied into a plain variable because a lambda cannot capture a structured binding before
        // C++20.
        const std::string reportKind = kind;
        server.route(
            "POST", pattern, [reportKind](const RecordedRequest& request, ApiModel& model) {
                const std::string id = accountOf(request, model);
                if (id.empty()) return detail(401, "Not signed in");
                const auto body = objectBody(request);
                if (!body) return detail(400, "Send an object");
                // Path segments count from 0: the id in "/groups/{id}/report" is segment 1, the
                // slug in "/public/presets/{slug}/report" is segment 2.
                const int at = reportKind == "group" ? 1 : 2;
                // The reported thing is not looked up, so a report on an unknown slug, handle or
                // id is recorded too.
                model.people().reports.push_back({id, reportKind, segmentAt(request, at), *body});
                return ScriptedReply::empty(204);
            });
    }
    server.route(
        "GET", "/public/creators/{handle}", [](const RecordedRequest& request, ApiModel& model) {
            const PeopleModel::Creator* creator = model.people().creator(segmentAt(request, 2));
            // A private creator gets the same answer as a missing one, so the reply does not
            // reveal that the handle exists.
            if (!creator || !creator->isPublic) return detail(404, "Not found");
            return ScriptedReply::json(200, model.people().creatorPage(*creator));
        });
    server.route("GET", "/follows", [](const RecordedRequest& request, ApiModel& model) {
        const std::string id = accountOf(request, model);
        if (id.empty()) return detail(401, "Not signed in");
        Json out = Json::array();
        model.people().forEachFollowed(id, [&](const PeopleModel::Creator& creator) {
            out.push_back(Json{{"handle", creator.handle}, {"name", creator.name}});
        });
        return ScriptedReply::json(200, out);
    });
    for (const char* method : {"PUT", "DELETE"}) {
        server.route(method, "/follows/{handle}",
                     [](const RecordedRequest& request, ApiModel& model) {
                         const std::string id = accountOf(request, model);
                         if (id.empty()) return detail(401, "Not signed in");
                         const std::string handle = segmentAt(request, 1);
                         // Checked for both methods, so unfollowing an unknown handle is a 404,
                         // while unfollowing a known one that was not followed is a 204.
                         if (!model.people().creator(handle)) return detail(404, "Not found");
                         model.people().setFollow(id, handle, request.method == "PUT");
                         return ScriptedReply::empty(204);
                     });
    }
    server.route("GET", "/follows/feed", [](const RecordedRequest& request, ApiModel& model) {
        const std::string id = accountOf(request, model);
        if (id.empty()) return detail(401, "Not signed in");
        return ScriptedReply::json(200, model.people().followFeed(id));
    });
    server.route("GET", "/me/profile", [](const RecordedRequest& request, ApiModel& model) {
        const std::string id = accountOf(request, model);
        if (id.empty()) return detail(401, "Not signed in");
        // Without a profile the answer is still a 200, with null as its body.
        return ScriptedReply::json(200, model.people().profileOf(id));
    });
    server.route("PUT", "/me/avatar", [](const RecordedRequest& request, ApiModel& model) {
        ApiModel::Account* account = model.accountById(accountOf(request, model));
        if (!account) return detail(401, "Not signed in");
        // A photo of exactly maxPhotoBytes is accepted.
        if (request.body.size() > model.people().maxPhotoBytes) return detail(413, "Too large");
        const QByteArray type = request.header("content-type").value_or("");
        // The bytes and the content type are kept as sent, replacing an earlier photo; a request
        // without the header leaves the type empty.
        model.people().photos[account->id] = {request.body, type};
        // Built from the account id alone, so the address stays the same when the photo is
        // replaced.
        account->user["avatarUrl"] = "https://avatars.quillmere.example/" + account->id + ".jpg";
        return ScriptedReply::json(200, account->user);
    });
    server.route("DELETE", "/me/avatar", [](const RecordedRequest& request, ApiModel& model) {
        ApiModel::Account* account = model.accountById(accountOf(request, model));
        if (!account) return detail(401, "Not signed in");
        // Removing a photo that does not exist still succeeds, and the address is cleared either
        // way.
        model.people().photos.erase(account->id);
        account->user["avatarUrl"] = nullptr;
        return ScriptedReply::json(200, account->user);
    });
    // Publishing takes the account's synced preset; the page's slug reaches the device
    // with its next sync, as the preset row's "publicSlug".
    for (const char* method : {"POST", "DELETE"}) {
        server.route(
            method, "/presets/{presetId}/publish",
            [](const RecordedRequest& request, ApiModel& model) {
                const std::string id = accountOf(request, model);
                if (id.empty()) return detail(401, "Not signed in");
                const std::string presetId = segmentAt(request, 1);
                // A copy of the synced row: the changes below count only once it is put back at
                // the end.
                std::optional<Json> row = model.sync().row(id, "presets", presetId);
                if (!row) return detail(404, "Back up the preset first");
                PeopleModel& people = model.people();
                if (request.method == "DELETE") {
                    if (PeopleModel::Published* page = people.publishedFrom(id, presetId))
                        people.unpublish(page->slug);
                    (*row)["publicSlug"] = nullptr;
                } else if (!people.publishedFrom(id, presetId)) {
                    // Reached only when the preset has no page yet. Publishing again keeps the
                    // existing page and just writes the row with a new time.
                    PeopleModel::Published page;
                    page.slug = "pub-" + presetId;
                    page.name = row->value("name", std::string("Preset"));
                    // The page gets its own copy of the name and definition, so later edits to the
                    // synced preset do not show on it.
                    page.definition = row->value("definition", Json::object());
                    // An account without a profile can publish too; its page then has no creator.
                    if (const PeopleModel::Creator* mine = people.creatorOfAccount(id))
                        page.creatorHandle = mine->handle;
                    // These two ids are what publishedFrom() searches by, for unpublishing and for
                    // setting tags.
                    page.presetId = presetId;
                    page.accountId = id;
                    (*row)["publicSlug"] = people.publish(std::move(page)).slug;
                }
                (*row)["updatedAt"] =
                    QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
                // Done for both methods, so that the changed slug and time are in the row the next
                // sync reads.
                model.sync().put(id, "presets", *row);
                return ScriptedReply::empty(204);
            });
    }
    server.route("PUT", "/presets/{presetId}/tags",
                 [](const RecordedRequest& request, ApiModel& model) {
                     const std::string id = accountOf(request, model);
                     if (id.empty()) return detail(401, "Not signed in");
                     const auto body = objectBody(request);
                     // Only the array itself is checked, not its entries.
                     if (!body || !body->contains("tags") || !(*body)["tags"].is_array())
                         return detail(400, "Send the tags");
                     // Tags belong to the published page, so a preset that is synced but not
                     // published gives a 404.
                     PeopleModel::Published* preset =
                         model.people().publishedFrom(id, segmentAt(request, 1));
                     if (!preset) return detail(404, "Not found");
                     // Replaces the whole list; an empty array clears the tags.
                     preset->tags = (*body)["tags"];
                     return ScriptedReply::empty(204);
                 });
}

}  // namespace quill::apitest
