#pragma once

#include "cloud/api.h"
#include "cloud/wire.h"
#include "engine/json.h"
#include "platform/state.h"
#include "state/preset_source.h"
#include "state/try_expand.h"

#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Published presets and their creators as the maker's server describes them: the
// records read from its replies, and the two page fetchers of the directory and the
// people feed. Every reader takes outside JSON: a required member that is missing
// or of another type throws BadReplyError (cloud/api_errors.h).
namespace quill::cloud {

// The endpoints of published presets, creators, follows and the feed.
namespace endpoints {
inline constexpr wire::Endpoint directory{"GET", "/public/directory", wire::Access::publicRead};
inline constexpr wire::Endpoint feed{"GET", "/feed/presets"};
inline constexpr wire::Endpoint feedPublic{"GET", "/feed/presets", wire::Access::publicRead};
inline constexpr wire::Endpoint publishedPreset{"GET", "/public/presets/{slug}",
                                                wire::Access::publicRead};
inline constexpr wire::Endpoint presetLike{"GET", "/public/presets/{slug}/like"};
inline constexpr wire::Endpoint like{"PUT", "/public/presets/{slug}/like"};
inline constexpr wire::Endpoint unlike{"DELETE", "/public/presets/{slug}/like"};
inline constexpr wire::Endpoint reportPreset{"POST", "/public/presets/{slug}/report"};
inline constexpr wire::Endpoint creator{"GET", "/public/creators/{handle}",
                                        wire::Access::publicRead};
inline constexpr wire::Endpoint reportCreator{"POST", "/public/creators/{handle}/report"};
inline constexpr wire::Endpoint reportGroup{"POST", "/groups/{id}/report"};
inline constexpr wire::Endpoint follows{"GET", "/follows"};
inline constexpr wire::Endpoint follow{"PUT", "/follows/{handle}"};
inline constexpr wire::Endpoint unfollow{"DELETE", "/follows/{handle}"};
inline constexpr wire::Endpoint followFeed{"GET", "/follows/feed"};
inline constexpr wire::Endpoint publish{"POST", "/presets/{presetId}/publish"};
inline constexpr wire::Endpoint unpublish{"DELETE", "/presets/{presetId}/publish"};
inline constexpr wire::Endpoint presetTags{"PUT", "/presets/{presetId}/tags"};
}  // namespace endpoints

// The fourteen directory tags, in the order they are offered.
inline constexpr std::array<const char*, 14> kDirectoryTags = {
    "maths",     "science",  "languages",      "humanities",   "coding",
    "exam-prep", "reading",  "writing",        "creative",     "work",
    "deep-work", "pomodoro", "short-sessions", "long-sessions"};

// Whether `tag` is one of the directory tags.
bool isDirectoryTag(const std::string& tag);

// The directory tags of a reply's "tags" member, in reply order: a list keeps its
// texts that are directory tags and drops everything else; any other value (or
// none) gives no tags. Never throws.
std::vector<std::string> readTags(const Json& object);

// A creator as other records name one.
struct CreatorRef {
    std::string handle;
    std::string name;
    bool operator==(const CreatorRef&) const = default;

    // "handle" and "name", both required texts.
    static CreatorRef fromJson(const Json& json);
};

// One entry of the directory, a creator page or the followed feed.
struct PublishedRef {
    std::string slug;
    std::string name;
    std::optional<std::string> description;
    QDateTime publishedAt;  // local time
    std::optional<CreatorRef> creator;
    std::optional<std::string> author;
    std::vector<std::string> tags;
    int64_t usedBy = 0;
    bool operator==(const PublishedRef&) const = default;

    static PublishedRef fromJson(const Json& json);
};

// The page of one published preset.
struct PublishedPreset {
    std::string slug;
    std::string name;
    JsonPtr definition;
    std::optional<std::string> description;
    std::optional<CreatorRef> creator;
    std::optional<std::string> author;
    std::vector<std::string> tags;
    int64_t usedBy = 0;
    int64_t likes = 0;
    int64_t runs = 0;
    std::optional<state::PresetSource> source;
    bool operator==(const PublishedPreset&) const = default;

    static PublishedPreset fromJson(const Json& json);
    // What a copy made from this page records as its source.
    state::PresetSource asSource() const;
};

// A card of the people feed. The document is shared and its timeline expanded at
// most once, however often the card is copied or drawn.
struct FeedCard {
    std::string slug;
    std::string name;
    JsonPtr definition;
    std::optional<CreatorRef> creator;
    std::optional<std::string> author;
    std::optional<std::string> avatarUrl;
    std::vector<std::string> tags;
    int64_t usedBy = 0;
    int64_t likes = 0;
    int64_t runs = 0;
    bool liked = false;
    bool following = false;
    std::shared_ptr<const state::LazyTimeline> timeline;
    bool operator==(const FeedCard&) const = default;

    static FeedCard fromJson(const Json& json);
    state::PresetSource asSource() const;

    struct Change {
        std::optional<bool> following;
        std::optional<bool> liked;
        std::optional<int64_t> likes;
    };
    FeedCard copyWith(const Change& change) const;
};

// A creator's public page.
struct Creator {
    std::string handle;
    std::string name;
    std::string bio;
    int64_t followers = 0;
    std::vector<PublishedRef> presets;
    bool operator==(const Creator&) const = default;

    // "followers", when present, must be a JSON integer (12.0 is refused).
    static Creator fromJson(const Json& json);
};

// One page of the directory.
struct DirectoryPage {
    bool more = false;
    std::vector<PublishedRef> presets;
};

// One page of the people feed, with the shuffle seed the server chose.
struct FeedPage {
    bool more = false;
    std::vector<FeedCard> presets;
    int64_t seed = 0;
};

// GET /public/directory without authorisation: "q" is the trimmed query (left out
// when empty), "tag" left out when none, "offset" left out when not above 0. Every
// failure reaches the caller. UI thread.
QCoro::Task<DirectoryPage> fetchDirectory(ApiClientPtr api, int offset, QString query,
                                          std::optional<std::string> tag);

// The public directory as the screens ask it. Cheap to copy; it holds the client
// only. UI thread.
class DirectoryApi {
public:
    explicit DirectoryApi(ApiClientPtr api) : m_api(std::move(api)) {}

    // One page of the directory, as fetchDirectory asks it.
    QCoro::Task<DirectoryPage> page(int offset, QString query,
                                    std::optional<std::string> tag) const {
        return fetchDirectory(m_api, offset, std::move(query), std::move(tag));
    }

private:
    ApiClientPtr m_api;
};

// The directory through the program's API client.
inline const platform::Provider<DirectoryApi> directoryApiProvider{
    [](platform::Ref& ref) { return DirectoryApi(ref.watch(apiProvider)); },
    {.name = "directoryApiProvider"}};

// GET /feed/presets, authorised when `signedIn`, else public; "tag", "offset" and
// "seed" each left out when none (offset: when not above 0). Every failure reaches
// the caller. UI thread.
QCoro::Task<FeedPage> fetchFeed(ApiClientPtr api, int offset, std::optional<int64_t> seed,
                                bool signedIn, std::optional<std::string> tag);

}  // namespace quill::cloud
