#pragma once

#include "cloud/account.h"
#include "cloud/people.h"
#include "platform/state.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The people feed and the entries that load published presets, creators, the
// followed creators and their new presets, and the user's own profile.
//
//     const PeopleFeedState& feed = ref.watch(peopleFeedProvider);
//     launch(this, container.read(peopleFeedProvider.notifier()).more());
namespace quill::cloud {

// The signed-in account as the people entries see it (watched: a change rebuilds
// the caller), or none.
const std::optional<Account>& watchAccount(platform::Ref& ref);

// The feed's state. The first value holds no cards, no tag, no seed, more true.
struct PeopleFeedState {
    std::vector<FeedCard> cards;
    std::optional<std::string> tag;
    std::optional<int64_t> seed;
    bool more = true;
    bool loading = false;
    bool failed = false;
    bool operator==(const PeopleFeedState&) const = default;

    struct Change {
        std::optional<std::vector<FeedCard>> cards;
        std::optional<std::optional<int64_t>> seed;
        std::optional<bool> more;
        std::optional<bool> loading;
        std::optional<bool> failed;
    };
    // A copy with those fields changed; the tag changes only through a refresh.
    PeopleFeedState copyWith(Change change) const;
};

// Pages through the people feed with the server's shuffle seed. It starts again
// from the first value whenever the signed-in account changes; it loads nothing by
// itself. Every page request carries the feed's generation, bumped by each refresh
// and each restart, so an answer for an earlier feed (even a first page, which has
// no seed to tell it apart) changes nothing. UI thread only.
class PeopleFeed : public platform::Notifier<PeopleFeedState> {
public:
    // Empties the feed (keeping the current tag, or taking `tag` when `keepTag` is
    // false) and loads its first page. Never fails.
    QCoro::Task<> refresh(bool keepTag = true, std::optional<std::string> tag = std::nullopt);
    // Loads the next page unless one is loading or no more follow. A failure is kept
    // as `failed`. Never fails.
    QCoro::Task<> more();
    // Every card with this slug becomes change(card).
    void replace(const std::string& slug, const std::function<FeedCard(const FeedCard&)>& change);
    // Every card whose creator has this handle gets `following`.
    void followed(const std::string& handle, bool following);

    uint64_t generation() const { return m_generation; }

protected:
    PeopleFeedState build() override;

private:
    uint64_t m_generation = 0;
};

inline const platform::NotifierProvider<PeopleFeed> peopleFeedProvider{
    {.name = "peopleFeedProvider"}};

// The page of one published preset (public request). Dropped when unwatched; a
// failure stays until invalidated.
extern const platform::Family<std::string, platform::FutureProvider<PublishedPreset>>
    publishedPresetProvider;

// A creator's public page by handle. Dropped when unwatched; no retry.
extern const platform::Family<std::string, platform::FutureProvider<Creator>> creatorProvider;

// The creators the user follows: empty without a request while signed out.
// Dropped when unwatched; no retry.
extern const platform::FutureProvider<std::vector<CreatorRef>> followingProvider;

// The new presets of the followed creators: empty while signed out and on any
// failure (it never fails). Dropped when unwatched.
extern const platform::FutureProvider<std::vector<PublishedRef>> followFeedProvider;

// The user's own creator profile as the server keeps it.
struct MyProfile {
    std::optional<std::string> handle;
    std::optional<std::string> name;
    std::optional<std::string> bio;
    // Public unless the server says it is not; found by search only when it says so.
    bool isPublic = true;
    bool indexable = false;
    int64_t followers = 0;
    // The public profile's address, when it has one.
    std::optional<std::string> url;

    bool operator==(const MyProfile&) const = default;
};

// Reads the profile object: "handle", "name", "bio" and "url" are texts or none
// (absent or null), "public" and "indexable" are true or false (anything else reads
// as public and not indexable), "followers" a whole number (anything else reads as
// 0). Fails when a text member holds another type.
MyProfile readMyProfile(const Json& profile);

// The user's own profile (GET /me/profile), or none when the reply is not an object.
// Dropped when unwatched; no retry.
extern const platform::FutureProvider<std::optional<MyProfile>> myProfileProvider;

// The user's like of a published preset and its count.
struct LikeState {
    bool liked = false;
    int64_t likes = 0;
    bool operator==(const LikeState&) const = default;

    // "liked" true only when JSON true; "likes" 0 when absent. The reply must be an
    // object.
    static LikeState fromReply(const std::optional<Json>& reply);
};

// The user's like of the published preset by slug: none without a request while
// signed out. Dropped when unwatched.
extern const platform::Family<std::string, platform::FutureProvider<std::optional<LikeState>>>
    presetLikeProvider;

}  // namespace quill::cloud
