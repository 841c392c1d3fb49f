/*
 * Gives the gallery a cloud account and server that live in memory, so screens can be drawn
 * without a network. Signing in or out adds overrides to the environment: an ApiClient whose
 * transport is FixtureServer, and the account to start with. The server picks a fixed JSON answer
 * by the request's path, built from the small helpers here, and the same rooms and groups are also
 * handed directly to shots. Times count from env.now or from a fixed Monday. The task lock and
 * task apps skip the server and override their providers. The overrides must be added before the
 * container is used.
 */
#include "cloud_fixture.h"

#include "gallery_support.h"

#include "cloud/api.h"
#include "cloud/http_transport.h"
#include "cloud/token_store.h"
#include "util/epoch.h"

#include <QDateTime>
#include <QUrlQuery>

#include <algorithm>

namespace gallery {

namespace cloud = quill::cloud;

namespace {

// Monday 14 December 2026, 00:00 UTC: the day of the gallery's now.
constexpr double kMonday = 1'797'206'400.0;
constexpr double kHour = 3600.0;
constexpr double kDay = 86'400.0;

// The live room started 25 minutes before now and runs the study block
// (3 × (40 + 10) + 20 minutes).
constexpr double kLiveStartedAgo = 1500.0;
// The sum is 3 × 3000 + 1200 = 10200 seconds, or 2 hours 50 minutes. It has to agree with the
// study block preset that roomJson sends, since endsAt is worked out from it and not from the
// preset.
constexpr double kStudyBlockSeconds = 3 * 3000.0 + 1200.0;

// The conversion to UTC makes Qt end the text in "Z", and ISODate leaves out milliseconds.
// kMonday, for example, becomes 2026-12-14T00:00:00Z whatever the time zone of the machine.
std::string iso(double epochSeconds) {
    return quill::util::fromEpochSeconds(epochSeconds).toUTC().toString(Qt::ISODate).toStdString();
}

// The one source for the signed-in user: the refresh answer, /me and fixtureAccount build on it,
// so the account the program starts with agrees with what the server later sends.
Json userJson() {
    return Json{{"id", "user-1"},
                {"email", "chidi@example.com"},
                {"displayName", "Chidi Obi"},
                {"ageBand", "18-plus"},
                {"handle", "chidi_learns"},
                {"avatarUrl", nullptr},
                {"ai", true}};
}

// A null name or handle becomes a JSON null and the key stays. The check is needed because
// building a JSON string from a null char pointer is not allowed. The id has no such check and
// must not be null.
Json person(const char* id, const char* name, const char* handle) {
    return Json{{"id", id},
                {"displayName", name ? Json(name) : Json(nullptr)},
                {"handle", handle ? Json(handle) : Json(nullptr)},
                {"avatarUrl", nullptr}};
}

// --- People: Ada's and Bo's presets, and a teacher's without a public page. ---

Json creatorRef(const char* handle, const char* name) {
    return Json{{"handle", handle}, {"name", name}};
}

// The sequence arrives as JSON text and is parsed here, so the definition holds a real array and
// not a string. Malformed text in one of the constants below would throw as soon as the cards are
// built.
Json definitionOf(const char* name, const char* sequence) {
    return Json{{"format", "seq/1"}, {"name", name}, {"sequence", Json::parse(sequence)}};
}

// Runs 4 × (25 + 5) + 20 = 140 minutes. The long break stands outside the repeat, so it comes
// once, at the end.
constexpr const char* kShortRounds =
    R"([{"repeat":4,"body":[{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]},{"kind":"long-break","duration":"PT20M"}])";
// Runs 2 + 90 + 20 = 112 minutes and has no repeat.
constexpr const char* kLongBlock =
    R"([{"kind":"transition","duration":"PT2M"},{"kind":"focus","duration":"PT90M"},{"kind":"long-break","duration":"PT20M"}])";
// Runs 50 + 10 + 50 = 110 minutes. Only the first focus phase has a cue, so the two halves differ.
constexpr const char* kReading =
    R"([{"kind":"focus","duration":"PT50M","cues":[{"every":"PT20M","label":"Look away"}]},{"kind":"short-break","duration":"PT10M"},{"kind":"focus","duration":"PT50M"}])";
// Runs 2 × (60 + 10) = 140 minutes, of which 120 are focus; the directory's description speaks of
// those two hours.
constexpr const char* kPastPapers =
    R"([{"repeat":2,"body":[{"kind":"focus","duration":"PT60M"},{"kind":"short-break","duration":"PT10M"}]}])";

// Builds a preset as the feed sends it, with the viewer's own liked and following flags. refOf
// takes the shorter form from it. A null creator stands for a teacher without a public page, and
// then a plain author name is added, so a card has either a creator object or an author.
Json card(const char* slug, const char* name, const char* sequence, Json creator, Json tags,
          int usedBy, int likes, int runs, bool liked, bool following) {
    Json out{{"slug", slug},          {"name", name}, {"definition", definitionOf(name, sequence)},
             {"creator", creator},    {"tags", tags}, {"usedBy", usedBy},
             {"likes", likes},        {"runs", runs}, {"liked", liked},
             {"following", following}};
    if (creator.is_null()) out["author"] = "Mr Okafor";
    return out;
}

// Built on the first call and then shared, so the cards, the creator page and the list of follows
// name the same person in the same way.
const Json& ada() {
    static const Json ref = creatorRef("ada_studies", "Ada Eze");
    return ref;
}

// Other answers pick these cards by position, such as cards[0] for the preset page and cards[3]
// for the one without a creator. Changing the order changes those answers too; a new card belongs
// at the end.
Json feedCards() {
    return Json::array(
        {card("exam-sprint", "Exam sprint", kShortRounds, ada(),
              Json::array({"exam-prep", "maths"}), 1240, 318, 2210, true, true),
         card("deep-reading", "Deep reading", kReading, creatorRef("bo_reads", "Bo Lindqvist"),
              Json::array({"reading", "long-sessions"}), 86, 12, 140, false, false),
         card("past-papers", "Past papers", kPastPapers, ada(), Json::array({"exam-prep"}), 402, 57,
              880, false, true),
         card("lab-block", "Lab block", kLongBlock, nullptr, Json::array({"science"}), 3, 0, 1,
              false, false)});
}

// Copies the public part of a feed card and leaves out the definition, likes, runs and the
// viewer's flags. The publishing time is passed in because cards carry none. The author is copied
// only where it exists, which is on a card without a creator.
Json refOf(const Json& card, const char* description, const std::string& publishedAt) {
    Json out{{"slug", card["slug"]},
             {"name", card["name"]},
             {"description", description ? Json(description) : Json(nullptr)},
             {"publishedAt", publishedAt},
             {"creator", card["creator"]},
             {"tags", card["tags"]},
             {"usedBy", card["usedBy"]}};
    if (card.contains("author")) out["author"] = card["author"];
    return out;
}

// --- Groups. ---

Json week(const char* day, Json ran, Json minutes, Json onTime) {
    // The figures are taken as Json and not as numbers so that a caller can pass nullptr for a
    // week without a figure.
    return Json{{"week", day}, {"ran", ran}, {"focusMinutes", minutes}, {"onTime", onTime}};
}

// The count of 4 has to match the members marked as here in the live room of roomJson, and the
// same number in /rooms and weekOfRooms.
Json liveRoomRef() {
    return Json{{"code", kLiveRoomCode}, {"name", "Maths revision"}, {"here", 4}};
}

Json dashboard() {
    // Six Mondays in a row, the last one a week before kMonday. The third week has no figures at
    // all and the fifth lacks only onTime, so both kinds of gap are drawn. The same weeks serve
    // the group's total and both presets, so their charts look alike.
    const Json weeks = Json::array({week("2026-11-02T00:00:00Z", 18, 1260, 72),
                                    week("2026-11-09T00:00:00Z", 21, 1510, 80),
                                    week("2026-11-16T00:00:00Z", nullptr, nullptr, nullptr),
                                    week("2026-11-23T00:00:00Z", 24, 1980, 77),
                                    week("2026-11-30T00:00:00Z", 19, 1320, nullptr),
                                    week("2026-12-07T00:00:00Z", 23, 1740, 81)});
    return Json{{"minMembers", 5},
                {"memberCount", 30},
                {"counted", 24},
                {"weeks", weeks},
                {"presets", Json::array({Json{{"presetId", "p1"},
                                              {"name", "Study block"},
                                              {"scheduled", true},
                                              {"weeks", weeks}},
                                         Json{{"presetId", "p2"},
                                              {"name", "Past papers"},
                                              {"scheduled", false},
                                              {"weeks", weeks}}})}};
}

// The four groups differ on purpose in which keys they carry. The first names three followed
// people but counts 5, leaving two beyond the names; the third has no kind and no followed list
// but is full; the fourth has been asked to join already.
Json groupFeed() {
    return Json{
        {"groups",
         Json::array(
             {Json{{"id", "g-owls"},
                   {"name", "Chemistry night owls"},
                   {"kind", "other"},
                   {"about", "Late sessions, cameras off, good company."},
                   {"members", 42},
                   {"live", true},
                   {"here", 6},
                   {"followed", Json::array({Json{{"name", "Ada Eze"}, {"handle", "ada_studies"}},
                                             Json{{"name", "Bo Lindqvist"}, {"handle", "bo_reads"}},
                                             Json{{"name", "Funke Ade"}, {"handle", "funke"}}})},
                   {"followedCount", 5}},
              Json{
                  {"id", "f2"},
                  {"name", "JSS2 English"},
                  {"kind", "class"},
                  {"members", 28},
                  {"joinRule", "ask"},
                  {"followed", Json::array({Json{{"name", "Ada Eze"}, {"handle", "ada_studies"}}})},
                  {"followedCount", 1}},
              Json{{"id", "f3"}, {"name", "Nursing year 2"}, {"members", 120}, {"full", true}},
              Json{{"id", "f4"},
                   {"name", "Bar exam prep"},
                   {"kind", "team"},
                   {"members", 9},
                   {"joinRule", "ask"},
                   {"requested", true}}})},
        {"seed", 7},
        {"more", false}};
}

// --- The API in memory. ---

class FixtureServer final : public cloud::HttpTransport {
public:
    // The room and the week are worked out by the caller and stored, so they stay the same for the
    // life of the server. They are taken by value and moved in, which saves a second copy.
    FixtureServer(double now, Json liveRoom, Json week, FixtureOptions options)
        : m_now(now),
          m_liveRoom(std::move(liveRoom)),
          m_week(std::move(week)),
          m_options(options) {}

    // Only the path decides the answer, apart from the tag and the sign-in header on the two
    // preset lists. The method and body are not looked at, and nothing is stored, so a write
    // changes no later answer. The failures asked for in the options come first, before an
    // ordinary answer is built.
    QCoro::Task<cloud::HttpResponse> send(cloud::HttpRequest request) override {
        const QString path = request.url.path();
        if (m_options.groupMissing && path == QStringLiteral("/groups/peek"))
            co_return cloud::HttpResponse{404, QByteArray(R"({"detail":"No group"})")};
        // A status other than 200 applies to single rooms only, so the list and the week still
        // load beside the failing room. 404 says the room was not found; another status, say 503,
        // gets the resting message.
        if (m_options.roomStatus != 200 && isOneRoom(path)) {
            const Json detail{
                {"detail", m_options.roomStatus == 404 ? "Not found" : "The room is resting"}};
            co_return cloud::HttpResponse{m_options.roomStatus,
                                          QByteArray::fromStdString(detail.dump())};
        }
        // answer returns a fresh value each time, so narrowPresets may change it in place without
        // touching later replies.
        Json reply = answer(path);
        if (path == QStringLiteral("/feed/presets") || path == QStringLiteral("/public/directory"))
            narrowPresets(reply, request);
        co_return cloud::HttpResponse{200, QByteArray::fromStdString(reply.dump())};
    }

private:
    // /rooms/calendar shares the prefix but is the week's list, so it is excluded. The plain
    // /rooms has no final slash and does not match either. A longer path below a room's code does
    // match.
    static bool isOneRoom(const QString& path) {
        return path.startsWith(QStringLiteral("/rooms/")) &&
               path != QStringLiteral("/rooms/calendar");
    }

    // As the server answers a page of presets: only those with the asked tag, and
    // without the likes and follows of anyone when nobody is signed in.
    static void narrowPresets(Json& page, const cloud::HttpRequest& request) {
        // Without a tag in the query this is an empty string, and the list is not filtered. With
        // tag=exam-prep, the feed keeps the first and third cards and drops the other two.
        const QString tag = QUrlQuery(request.url).queryItemValue(QStringLiteral("tag"));
        const bool signedIn =
            std::any_of(request.headers.begin(), request.headers.end(), [](const auto& header) {
                // Header names are compared without regard to case, as HTTP treats them. Only the
                // presence of the header counts; its value is not checked.
                return header.first.compare("authorization", Qt::CaseInsensitive) == 0;
            });
        Json kept = Json::array();
        // Each preset is copied, so flags can be erased and the copy moved into the new list while
        // the page is still being read. tags refers into that copy and must not be used after the
        // move.
        for (Json preset : page["presets"]) {
            const Json& tags = preset["tags"];
            if (!tag.isEmpty() &&
                std::find(tags.begin(), tags.end(), Json(tag.toStdString())) == tags.end())
                continue;
            // Erasing a key that is not there does nothing, so this also works for the directory's
            // entries, which never had these flags.
            if (!signedIn) {
                preset.erase("liked");
                preset.erase("following");
            }
            kept.push_back(std::move(preset));
        }
        // The directory says there is more, which holds for the full list only. A filtered page is
        // complete, so it must not offer another one.
        if (!tag.isEmpty()) page["more"] = false;
        page["presets"] = std::move(kept);
    }

    // Goes through the paths from top to bottom and returns at the first match, so the order
    // matters where a test uses only the start or end of a path. The answers hold two kinds of
    // time: ISO text for devices, presets and requests, and plain epoch seconds for rooms. A
    // client parsing one as the other would fail.
    Json answer(const QString& path) const {
        const Json cards = feedCards();
        // Account.
        if (path == QStringLiteral("/auth/refresh"))
            return Json{{"accessToken", "a"}, {"refreshToken", "r"}, {"user", userJson()}};
        if (path == QStringLiteral("/me")) {
            Json me = userJson();
            // The age band comes from the options, so a shot can show another age. Only /me
            // follows the option; the refresh answer and the starting account keep the band from
            // userJson.
            me["ageBand"] = m_options.ageBand;
            me["weeklyEmail"] = true;
            return me;
        }
        if (path == QStringLiteral("/me/devices")) {
            return Json::array({Json{{"id", "d1"},
                                     {"name", "study-desk"},
                                     {"os", "Debian GNU/Linux 12"},
                                     {"platform", "linux"},
                                     {"current", true},
                                     {"lastSeenAt", iso(m_now - 60)}},
                                Json{{"id", "d2"},
                                     {"name", "Chidi's phone"},
                                     {"os", "Android 15"},
                                     {"platform", "android"},
                                     {"current", false},
                                     {"lastSeenAt", iso(m_now - 15 * kHour)}},
                                Json{{"id", "d3"},
                                     {"name", "Browser extension"},
                                     {"platform", "extension"},
                                     {"current", false},
                                     {"lastSeenAt", iso(m_now - 13 * kDay)}}});
        }
        if (path == QStringLiteral("/me/profile")) {
            return Json{
                {"handle", "chidi_learns"}, {"name", "Chidi Obi"},
                {"bio", "Medical student"}, {"public", true},
                {"indexable", false},       {"url", "https://quillmere.example/u/chidi_learns"},
                {"followers", 12}};
        }
        if (path == QStringLiteral("/me/calendar")) {
            // A null address means the feed is off. The same option also decides below whether the
            // first provider is connected, so the two answers cannot disagree.
            return Json{{"url", m_options.calendarOff
                                    ? Json(nullptr)
                                    : Json("https://quillmere.test/cal/k7mpq2xr.ics")}};
        }
        if (path == QStringLiteral("/me/calendar/connections")) {
            return Json::array({Json{{"provider", "google"},
                                     {"available", true},
                                     {"connected", !m_options.calendarOff},
                                     {"syncedAt", iso(m_now - 25 * 60)}},
                                Json{{"provider", "outlook"}, {"available", true}}});
        }
        // People.
        if (path == QStringLiteral("/feed/presets"))
            return Json{{"presets", cards}, {"more", false}, {"seed", 7}};
        if (path == QStringLiteral("/public/directory")) {
            // The entries stand in order of use, 1240, 402, 86 and 3, which is not the order of
            // the feed. The third has no description and the last has no creator.
            return Json{
                {"presets",
                 Json::array({refOf(cards[0], "Four short rounds before a long break.",
                                    iso(m_now - 4 * kDay)),
                              refOf(cards[2], "Two hours of timed papers.", iso(m_now - 6 * kDay)),
                              refOf(cards[1], nullptr, iso(m_now - 5 * kDay)),
                              refOf(cards[3], "For practical days.", iso(m_now - 13 * kDay))})},
                {"more", true}};
        }
        // Tested before the prefix below, so a like on a public preset gets this answer and not
        // the preset's page. The 319 is one more than the 318 likes of the first card, whichever
        // preset was liked.
        if (path.endsWith(QStringLiteral("/like"))) return Json{{"liked", true}, {"likes", 319}};
        if (path.startsWith(QStringLiteral("/public/presets/"))) {
            // Whatever slug is asked for, the page is that of the first card, with a description
            // and a source added.
            Json page = cards[0];
            page["description"] =
                "Four short rounds before a long break, for the weeks before exams.";
            page["source"] = Json{{"slug", "pomodoro-classic"},
                                  {"name", "Classic rounds"},
                                  {"author", nullptr},
                                  {"creator", creatorRef("bo_reads", "Bo Lindqvist")}};
            // The page carries no viewer's flags even for a signed-in caller. narrowPresets is not
            // run for this path, so they are removed here.
            page.erase("liked");
            page.erase("following");
            return page;
        }
        if (path.startsWith(QStringLiteral("/public/creators/"))) {
            return Json{
                {"handle", "ada_studies"},
                {"name", "Ada Eze"},
                {"bio", "Maths teacher, Lagos. Short rounds, long breaks."},
                {"followers", 1204},
                {"presets", Json::array({refOf(cards[0], "Four short rounds before a long break.",
                                               iso(m_now - 4 * kDay)),
                                         refOf(cards[2], "Two hours of timed papers.",
                                               iso(m_now - 6 * kDay))})}};
        }
        if (path == QStringLiteral("/follows"))
            return Json::array({ada(), creatorRef("bo_reads", "Bo Lindqvist")});
        if (path == QStringLiteral("/follows/feed")) {
            // The newest first.
            return Json::array({refOf(cards[0], nullptr, iso(m_now - 2 * kHour)),
                                refOf(cards[1], nullptr, iso(m_now - 5 * kDay)),
                                refOf(cards[2], nullptr, iso(m_now - 6 * kDay))});
        }
        // Groups.
        if (path == QStringLiteral("/groups")) {
            // The groups Chidi is in besides his own.
            Json joined = Json::array(
                {Json{{"id", "g-med"},
                      {"name", "Med school year 1"},
                      {"kind", "class"},
                      {"counted", true}},
                 Json{{"id", "g-anatomy"}, {"name", "Anatomy flashcards"}, {"kind", "other"}}});
            // The owned groups come from the same functions as their own pages, so a group reads
            // the same in the list and when opened.
            return Json{{"owned", Json::array({ownedClass(), ownedTeam()})}, {"joined", joined}};
        }
        if (path == QStringLiteral("/groups/g-class")) return ownedClass();
        if (path == QStringLiteral("/groups/g-team")) return ownedTeam();
        if (path == QStringLiteral("/groups/g-class/dashboard")) return dashboard();
        // An empty team has no weeks or presets at all, and a null counted where the class has a
        // number.
        if (path == QStringLiteral("/groups/g-team/dashboard"))
            return Json{{"memberCount", 0}, {"counted", nullptr}};
        if (path == QStringLiteral("/groups/g-class/requests")) {
            // Three requests with less and less known about the person: a name and a handle, a
            // handle only, and neither. Their ages of 80 minutes, 15.5 hours and 5 days also call
            // for different wordings of the time. The class has to report the same number in its
            // requests field.
            return Json::array(
                {Json{{"id", "r1"},
                      {"displayName", "Funke Ade"},
                      {"handle", "funke"},
                      {"askedAt", iso(m_now - 80 * 60)}},
                 Json{{"id", "r2"}, {"handle", "gbenga_o"}, {"askedAt", iso(m_now - 15.5 * kHour)}},
                 Json{{"id", "r3"}, {"askedAt", iso(m_now - 5 * kDay)}}});
        }
        if (path == QStringLiteral("/feed/groups")) return groupFeed();
        if (path == QStringLiteral("/groups/peek")) {
            return Json{{"id", "g-class"},
                        {"name", kClassName},
                        {"kind", "class"},
                        {"about", "Revision for the May exams, three evenings a week."},
                        {"members", 30}};
        }
        // Rooms.
        if (path == QStringLiteral("/rooms/calendar")) return m_week;
        if (path == QStringLiteral("/rooms")) {
            // These rooms appear again in weekOfRooms with their times, and names, owners and
            // counts have to be changed in both places. Only the live room has a startedAt here.
            return Json::array({Json{{"code", kLiveRoomCode},
                                     {"name", "Maths revision"},
                                     {"groupId", "g-class"},
                                     {"members", 5},
                                     {"here", 4},
                                     {"startedAt", m_now - kLiveStartedAgo}},
                                Json{{"code", kPlannedRoomCode},
                                     {"name", "Chemistry with Bo"},
                                     {"owner", true},
                                     {"members", 2},
                                     {"here", 0}},
                                Json{{"code", "QRMS8NPQ"},
                                     {"name", "Robotics build night"},
                                     {"groupId", "g-team"},
                                     {"owner", true},
                                     {"members", 1},
                                     {"here", 0}}});
        }
        // The stored room is sent for the live code alone. The code of the planned room falls
        // through to the empty object at the end.
        if (path == QStringLiteral("/rooms/") + QString::fromLatin1(kLiveRoomCode))
            return m_liveRoom;
        // The lists of the linked checklist app.
        if (path == QStringLiteral("/me/task-apps/checklist/lists")) {
            return Json::array({Json{{"id", "l-inbox"}, {"name", "Inbox"}},
                                Json{{"id", "l-rev"}, {"name", "Revision"}},
                                Json{{"id", "l-lab"}, {"name", "Lab reports"}}});
        }
        // A path without an answer of its own gets an empty object with status 200, not an error.
        // A mistyped path therefore shows up as a screen without data.
        return Json::object();
    }

    double m_now;
    Json m_liveRoom;
    Json m_week;
    FixtureOptions m_options;
};

// The common part of signing in and out. The token store is filled first, then the client is built
// over it and the in-memory server, and last comes the account to start with. env.now is read here
// and handed to the server as a number, so a later change to the environment's time does not reach
// its answers.
void bind(GalleryEnv& env, bool signedIn, FixtureOptions options) {
    auto tokens = std::make_shared<cloud::MemoryTokenStore>();
    // The token is the same "r" that /auth/refresh hands back, so a refresh leaves the store as it
    // was. Signed out, the store stays empty.
    if (signedIn) finish(tokens->write(std::string("r")));
    env.extraOverrides.push_back(
        cloud::apiProvider.overrideWithValue(std::make_shared<cloud::ApiClient>(
            QStringLiteral("https://api.example.com"), tokens,
            std::make_shared<FixtureServer>(env.now, roomJson(env), weekOfRooms(env), options))));
    std::optional<cloud::Account> account;
    if (signedIn) {
        account = fixtureAccount();
        // Backed up ten minutes before now.
        const auto last = static_cast<int64_t>((env.now - 600) * 1000);
        // The setting is milliseconds since the epoch written as decimal text, hence the factor of
        // 1000 and the whole number. It is written only for a signed-in person.
        env.db->writeSetting("lastSync", std::to_string(last));
    }
    // Added in both cases: signed out, the value is an empty optional, which states that there is
    // no account instead of leaving the provider to find one.
    env.extraOverrides.push_back(cloud::initialAccountProvider.overrideWithValue(account));
}

// The handle may be null and becomes a JSON null; the id and the name may not be. The flags stand
// in the order here, focusing, you, owner, and the last two default to false, so most calls give
// only the first two.
Json member(const char* id, const char* name, const char* handle, bool here, bool focusing,
            bool you = false, bool owner = false) {
    return Json{{"id", id},      {"displayName", name},  {"handle", handle ? Json(handle) : Json()},
                {"here", here},  {"focusing", focusing}, {"you", you},
                {"owner", owner}};
}

// Takes the start in epoch seconds and a length, and sends the end as their sum. Only hostHandle,
// groupId and group may be null.
Json calendarRoom(const char* code, const char* name, double start, double seconds,
                  const char* host, const char* hostHandle, const char* groupId, const char* group,
                  bool isPublic, bool going, bool owner, int members, int here) {
    Json out{{"code", code},       {"name", name},
             {"startedAt", start}, {"endsAt", start + seconds},
             {"host", host},       {"hostHandle", hostHandle ? Json(hostHandle) : Json()},
             {"public", isPublic}, {"going", going},
             {"owner", owner},     {"members", members},
             {"here", here}};
    // The group's name decides whether both keys are sent, so a room outside a group has neither.
    // When a name is given, groupId must not be null either.
    if (group) {
        out["groupId"] = groupId;
        out["groupName"] = group;
    }
    return out;
}

}  // namespace

cloud::Account fixtureAccount() {
    return cloud::Account::fromJson(userJson());
}

void signInFixture(GalleryEnv& env, FixtureOptions options) {
    bind(env, true, options);
}
void signOutFixture(GalleryEnv& env, FixtureOptions options) {
    bind(env, false, options);
}
// Does by hand what bind does for a signed-out person, but gives the client no address. The token
// store is empty, the account is set to none and the options are the defaults.
void noServerFixture(GalleryEnv& env) {
    env.extraOverrides.push_back(
        cloud::apiProvider.overrideWithValue(std::make_shared<cloud::ApiClient>(
            QString(), std::make_shared<cloud::MemoryTokenStore>(),
            std::make_shared<FixtureServer>(env.now, roomJson(env), weekOfRooms(env),
                                            FixtureOptions{}))));
    env.extraOverrides.push_back(
        cloud::initialAccountProvider.overrideWithValue(std::optional<cloud::Account>()));
}
void fixture(GalleryEnv& env, bool signedIn, FixtureOptions options) {
    bind(env, signedIn, options);
}

// Both rooms run the same study block, so the preset is set first and update then adds the keys in
// which they differ.
Json roomJson(const GalleryEnv& env, bool planned) {
    Json out{{"preset", Json::parse(kStudyBlock)}};
    if (planned) {
        // The planned room is tied to the fixed Monday and not to env.now: it starts at 13:00 UTC
        // and ends 10200 seconds later, at 15:50.
        const double start = kMonday + 13 * kHour;
        out.update(Json{
            {"code", kPlannedRoomCode},
            {"name", "Chemistry with Bo"},
            {"url", std::string("https://quillmere.test/r#") + kPlannedRoomCode},
            {"startedAt", start},
            {"endsAt", start + kStudyBlockSeconds},
            {"owner", true},
            {"moderator", true},
            {"members",
             Json::array({member("user-1", "Chidi Obi", "chidi_learns", true, false, true, true),
                          member("u-bo", "Bo Lindqvist", "bo_reads", false, false)})}});
        return out;
    }
    // The live room moves with env.now, so it is 1500 seconds in at whatever time the gallery
    // runs. It ends 10200 - 1500 = 8700 seconds from now, which is 2 hours 25 minutes.
    const double start = env.now - kLiveStartedAgo;
    // Five members, four of them here and two of those focusing. The counts in liveRoomRef, /rooms
    // and weekOfRooms repeat the 5 and the 4, so a member added here changes those too. The owner
    // flag is false because another member owns this room.
    out.update(Json{
        {"code", kLiveRoomCode},
        {"name", "Maths revision"},
        {"url", std::string("https://quillmere.test/r#") + kLiveRoomCode},
        {"groupId", "g-class"},
        {"startedAt", start},
        {"endsAt", start + kStudyBlockSeconds},
        {"owner", false},
        {"moderator", false},
        {"members", Json::array({member("user-1", "Chidi Obi", "chidi_learns", true, false, true),
                                 member("u-ada", "Ada Eze", "ada_studies", true, true, false, true),
                                 member("u-bo", "Bo Lindqvist", "bo_reads", true, false),
                                 member("u-dara", "Dara", nullptr, false, false),
                                 member("u-emeka", "Emeka", nullptr, true, true)})}});
    return out;
}

// Passes the server's own JSON through the client's parser, so a shot given a Room directly sees
// the same data as one that fetches it.
cloud::Room room(const GalleryEnv& env, bool planned) {
    return cloud::Room::fromJson(roomJson(env, planned));
}

Json weekOfRooms(const GalleryEnv& env) {
    const double live = env.now - kLiveStartedAgo;
    // The rooms are not in order of their start: the one at 13:00 stands before the one at 10:30,
    // so a screen that needs them by time has to sort them. Apart from the live room they are
    // placed from kMonday, for example kMonday + 2 days + 16 hours for Wednesday at 16:00 UTC.
    return Json::array({
        calendarRoom(kLiveRoomCode, "Maths revision", live, kStudyBlockSeconds, "Ada Eze",
                     "ada_studies", "g-class", kClassName, false, true, false, 5, 4),
        calendarRoom(kPlannedRoomCode, "Chemistry with Bo", kMonday + 13 * kHour,
                     kStudyBlockSeconds, "Chidi Obi", "chidi_learns", nullptr, nullptr, false, true,
                     true, 2, 0),
        calendarRoom("QRMS9ABC", "Quiet reading", kMonday + 10.5 * kHour, 2 * kHour, "Bo Lindqvist",
                     "bo_reads", nullptr, nullptr, true, false, false, 31, 0),
        calendarRoom("QRMS4DEF", "Essay sprint", kMonday + 17 * kHour, kHour, "Ada Eze",
                     "ada_studies", nullptr, nullptr, true, true, false, 8, 0),
        calendarRoom("QRMS5GHJ", "Past papers, paper 2", kMonday + 2 * kDay + 16 * kHour, 2 * kHour,
                     "Ada Eze", "ada_studies", "g-class", kClassName, false, true, false, 24, 0),
        calendarRoom("QRMS8NPQ", "Robotics build night", kMonday + 3 * kDay + 18 * kHour,
                     1.5 * kHour, "Chidi Obi", "chidi_learns", "g-team", "Robotics team", false,
                     true, true, 1, 0),
        calendarRoom("QRMS6KLM", "Early birds", kMonday + 4 * kDay + 7 * kHour, kHour, "Funke Ade",
                     "funke", nullptr, nullptr, true, false, false, 5, 0),
    });
}

Json ownedClass() {
    // Five of the 30 members, chosen for what is known of them: two have a name and a handle, one
    // only a handle, one only a name, and the last neither. A list has to find something to show
    // for each.
    Json members =
        Json::array({person("u-bo", "Bo Lindqvist", "bo_reads"),
                     person("u-ada", "Ada Eze", "ada_studies"), person("u-dara", nullptr, "dara_k"),
                     person("u-emeka", "Emeka", nullptr), person("u6", nullptr, nullptr)});
    // The count of 30 is repeated by the dashboard and the peek answer, and the 3 requests are
    // those listed under the group's requests path.
    return Json{
        {"id", "g-class"},
        {"name", kClassName},
        {"kind", "class"},
        {"joinCode", "K7MPQ2XR"},
        {"memberCount", 30},
        {"listed", true},
        {"joinRule", "ask"},
        {"about", "Revision for the May exams, three evenings a week."},
        {"requests", 3},
        {"members", members},
        {"presets",
         Json::array(
             {Json{{"presetId", "p1"}, {"name", "Study block"}},
              Json{{"presetId", "p2"}, {"name", "Past papers"}, {"withSchedules", false}}})},
        {"room", liveRoomRef()}};
}

// The bare counterpart of ownedClass: the keys for about, requests, members, presets and room are
// absent, not null or empty, so readers have to cope with their absence.
Json ownedTeam() {
    return Json{{"id", "g-team"},         {"name", "Robotics team"}, {"kind", "team"},
                {"joinCode", "T3AM4BOT"}, {"memberCount", 0},        {"listed", false},
                {"joinRule", "open"}};
}

namespace {
const cloud::TaskLock kLock{210000, "AAECAwQFBgcICQoLDA0ODw", "e1:AAAA"};

// The state is taken by value, so the coroutine's frame owns its copy and does not depend on the
// lambda that called it.
QCoro::Task<cloud::TaskLockState> lockTask(cloud::TaskLockState state) {
    co_return state;
}
QCoro::Task<cloud::TaskAppsState> appsTask(cloud::TaskAppsState state) {
    co_return state;
}
}  // namespace

// The flags are independent and each fills its own half. Locked without keyHere gives a lock and
// no key, as on a device where the lock has not been opened; with both false the state is empty.
cloud::TaskLockState taskLockState(bool locked, bool keyHere) {
    cloud::TaskLockState state;
    if (locked) state.lock = kLock;
    // The key carries the salt of the lock above, so the two belong together. Changing the salt in
    // only one place would part them.
    if (keyHere) state.key = cloud::TaskKey{kLock.salt, QByteArray(32, '\0')};
    return state;
}

// Returns four apps, one for each situation a settings screen has to draw: connected with lists,
// connected but revoked, connected with an error, and available but not yet connected. Fields that
// are not set here keep their defaults.
cloud::TaskAppsState taskAppsState(const GalleryEnv& env, bool locked,
                                   const std::string& presetId) {
    cloud::TaskAppsState state;
    state.locked = locked;
    cloud::TaskApp linked;
    linked.provider = "checklist";
    linked.name = "Checklist";
    linked.available = true;
    linked.connected = true;
    // Synced 35 minutes before now, this morning.
    linked.lastSyncAt = isoAgo(env, 35 * 60);
    // The caller's preset is tied to the first list, so a shot can open that preset and find its
    // link. Both names also occur among the lists the server gives for this provider.
    linked.links = {{"l1", "Revision", presetId, false}, {"l2", "Inbox", "", true}};
    cloud::TaskApp revoked;
    revoked.provider = "boardly";
    revoked.name = "Boardly";
    revoked.available = true;
    revoked.connected = true;
    revoked.revoked = true;
    cloud::TaskApp failing;
    failing.provider = "listwise";
    failing.name = "Listwise";
    failing.available = true;
    failing.connected = true;
    failing.error = "Listwise stopped answering. We will try again soon.";
    // This link belongs to another preset, so a screen for the caller's preset can be seen to
    // leave it out, unless the caller passes "other" itself.
    failing.links = {{"l3", "Errands", "other", false}};
    cloud::TaskApp fresh;
    fresh.provider = "jotter";
    fresh.name = "Jotter";
    fresh.available = true;
    state.apps = {linked, revoked, failing, fresh};
    return state;
}

// The state is built now and copied into the lambda, which hands out a new copy on each call. The
// provider can thus run more than once and give the same result.
void bindTaskLock(GalleryEnv& env, bool locked, bool keyHere) {
    const cloud::TaskLockState state = taskLockState(locked, keyHere);
    env.extraOverrides.push_back(cloud::taskLockStateProvider.overrideWith(
        [state](quill::platform::Ref&) { return lockTask(state); }));
}

// Here locked sets only the flag inside the apps' state. The lock itself comes from bindTaskLock,
// so a shot that uses both has to pass them the same value.
void bindTaskApps(GalleryEnv& env, bool locked, const std::string& presetId) {
    const cloud::TaskAppsState state = taskAppsState(env, locked, presetId);
    env.extraOverrides.push_back(cloud::taskAppsProvider.overrideWith(
        [state](quill::platform::Ref&) { return appsTask(state); }));
}

// Makes the private iso available to shots, counted back from env.now. With secondsAgo at 2100,
// the result is 35 minutes before now; a negative number gives a time ahead.
std::string isoAgo(const GalleryEnv& env, double secondsAgo) {
    return iso(env.now - secondsAgo);
}

}  // namespace gallery
