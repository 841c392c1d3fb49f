/*
 * Loads published presets, creators, follows, likes and the user's profile through providers, and
 * keeps the paged feed. The load coroutines do their watching first, then send one request and
 * read the reply; the follow lists and the like give an empty result when signed out. PeopleFeed
 * keeps its pages in one state value: refresh empties it and calls more, more appends a page, and
 * replace and followed edit the cards held. m_generation ties a waiting request to the feed it was
 * asked for, so build and refresh make it stale by counting up.
 */
#include "cloud/people_feed.h"
#include "cloud/account_notifier.h"

#include "cloud/api_errors.h"
#include "cloud/endpoints.h"

#include <set>

namespace quill::cloud {

namespace {

// Whether this build has a server and someone is signed in to it.
bool canAsk(const std::optional<Account>& account, const ApiClientPtr& api) {
    return account.has_value() && api && api->configured();
}

QCoro::Task<PublishedPreset> loadPublished(platform::Ref ref, std::string slug) {
    ApiClientPtr api = ref.watch(apiProvider);
    const wire::Request request(endpoints::publishedPreset, {QString::fromStdString(slug)});
    const std::optional<Json> reply = co_await request.send(*api);
    co_return PublishedPreset::fromJson(wire::object(reply));
}

QCoro::Task<Creator> loadCreator(platform::Ref ref, std::string handle) {
    ApiClientPtr api = ref.watch(apiProvider);
    const wire::Request request(endpoints::creator, {QString::fromStdString(handle)});
    const std::optional<Json> reply = co_await request.send(*api);
    co_return Creator::fromJson(wire::object(reply));
}

QCoro::Task<std::vector<CreatorRef>> loadFollowing(platform::Ref ref) {
    // Both watches run before the early return, so a signed-out result still depends on the
    // account and is loaded again on sign-in.
    const bool signedIn = watchAccount(ref).has_value();
    ApiClientPtr api = ref.watch(apiProvider);
    std::vector<CreatorRef> out;
    if (!signedIn) co_return out;
    const wire::Request request(endpoints::follows);
    const std::optional<Json> reply = co_await request.send(*api);
    for (const Json& entry : wire::list(reply)) out.push_back(CreatorRef::fromJson(entry));
    co_return out;
}

QCoro::Task<std::vector<PublishedRef>> loadFollowFeed(platform::Ref ref) {
    const bool signedIn = watchAccount(ref).has_value();
    ApiClientPtr api = ref.watch(apiProvider);
    std::vector<PublishedRef> out;
    if (!signedIn) co_return out;
    try {
        const wire::Request request(endpoints::followFeed);
        const std::optional<Json> reply = co_await request.send(*api);
        for (const Json& entry : wire::list(reply)) out.push_back(PublishedRef::fromJson(entry));
    } catch (const std::exception&) {
        // The followed feed is a nicety: any failure shows as nothing new.
        out.clear();
    }
    co_return out;
}

QCoro::Task<std::optional<MyProfile>> loadMyProfile(platform::Ref ref) {
    ApiClientPtr api = ref.watch(apiProvider);
    const wire::Request request(endpoints::profile);
    const std::optional<Json> reply = co_await request.send(*api);
    // Tested here because readMyProfile looks members up without checking that it has an object. A
    // failed request still reaches the caller.
    if (!reply || !reply->is_object()) co_return std::nullopt;
    co_return readMyProfile(*reply);
}

QCoro::Task<std::optional<LikeState>> loadLike(platform::Ref ref, std::string slug) {
    // Held by reference, so account is used only before the wait, during which the account may
    // change.
    const std::optional<Account>& account = watchAccount(ref);
    ApiClientPtr api = ref.watch(apiProvider);
    if (!canAsk(account, api)) co_return std::nullopt;
    const wire::Request request(endpoints::presetLike, {QString::fromStdString(slug)});
    const std::optional<Json> reply = co_await request.send(*api);
    co_return LikeState::fromReply(reply);
}

constexpr platform::ProviderOptions dropped(const char* name, bool retry = false) {
    return {.name = name,
            .autoDispose = true,
            .retry = retry ? platform::RetryPolicy{} : platform::RetryPolicy::none()};
}

}  // namespace

const std::optional<Account>& watchAccount(platform::Ref& ref) {
    return ref.watch(accountProvider);
}

// change is taken by value so that its cards can be moved out. For seed the outer optional says
// whether to change it and the inner one is the new value, which lets a change set it back to
// none.
PeopleFeedState PeopleFeedState::copyWith(Change change) const {
    PeopleFeedState next = *this;
    if (change.cards) next.cards = std::move(*change.cards);
    if (change.seed) next.seed = *change.seed;
    if (change.more) next.more = *change.more;
    if (change.loading) next.loading = *change.loading;
    if (change.failed) next.failed = *change.failed;
    return next;
}

PeopleFeedState PeopleFeed::build() {
    // Only the account's id matters: another account, or none, starts a new feed.
    ref().watch(accountProvider.select([](const std::optional<Account>& account) {
        return account ? std::optional<std::string>(account->id) : std::nullopt;
    }));
    // A page asked for under the former account may still be on its way. If more noted 3 for it,
    // the count is now 4 and current() turns the answer away.
    ++m_generation;
    return PeopleFeedState{};
}

QCoro::Task<> PeopleFeed::refresh(bool keepTag, std::optional<std::string> tag) {
    auto hold = keepAlive();
    PeopleFeedState next;
    // The old tag has to be read before setState replaces the state. next starts with loading
    // false and more true, so the call of more below is not stopped by a page still loading for
    // the old feed.
    next.tag = keepTag ? state().tag : std::move(tag);
    ++m_generation;
    setState(std::move(next));
    co_await more();
}

QCoro::Task<> PeopleFeed::more() {
    auto hold = keepAlive();
    if (state().loading || !state().more) co_return;
    // No wait lies between the test above and this line, so a second call on the UI thread finds
    // loading set and leaves instead of asking for the same page again.
    setState(state().copyWith({.loading = true, .failed = false}));
    // Copies, not references: the state may be replaced during the wait, and current() compares
    // the noted tag and seed with what it holds by then.
    const std::vector<FeedCard> held = state().cards;
    const std::optional<int64_t> seed = state().seed;
    const std::optional<std::string> tag = state().tag;
    const uint64_t generation = m_generation;
    ApiClientPtr api = ref().read(apiProvider);
    const bool signedIn = ref().read(accountProvider).has_value();
    const auto current = [&] {
        return generation == m_generation && state().tag == tag && state().seed == seed;
    };
    try {
        const FeedPage page =
            co_await fetchFeed(api, static_cast<int>(held.size()), seed, signedIn, tag);
        // A stale answer returns without clearing loading, because that flag now belongs to the
        // newer feed.
        if (!current()) co_return;
        std::vector<FeedCard> cards = held;
        std::set<std::string> shown;
        for (const FeedCard& card : held) shown.insert(card.slug);
        for (const FeedCard& card : page.presets) {
            // insert reports whether the slug is new, which drops repeats of held cards and
            // repeats within the page: holding a, b and receiving b, c, c gives a, b, c.
            if (shown.insert(card.slug).second) cards.push_back(card);
        }
        setState(state().copyWith(
            {.cards = std::move(cards), .seed = page.seed, .more = page.more, .loading = false}));
    } catch (...) {
        // Cards, seed and more stay as they were, so calling more again asks for the same page and
        // clears failed.
        if (current()) setState(state().copyWith({.loading = false, .failed = true}));
    }
}

void PeopleFeed::replace(const std::string& slug,
                         const std::function<FeedCard(const FeedCard&)>& change) {
    std::vector<FeedCard> cards = state().cards;
    bool changed = false;
    for (FeedCard& card : cards) {
        if (card.slug != slug) continue;
        card = change(card);
        changed = true;
    }
    if (changed) setState(state().copyWith({.cards = std::move(cards)}));
}

void PeopleFeed::followed(const std::string& handle, bool following) {
    std::vector<FeedCard> cards = state().cards;
    for (FeedCard& card : cards) {
        if (card.creator && card.creator->handle == handle) card.following = following;
    }
    setState(state().copyWith({.cards = std::move(cards)}));
}

LikeState LikeState::fromReply(const std::optional<Json>& reply) {
    const Json& object = wire::object(reply);
    return LikeState{wire::flag(object, "liked"), wire::integer(object, "likes", 0)};
}

// The lambda gets references, but loadPublished takes ref and slug by value, as the load goes on
// after the lambda has returned.
const platform::Family<std::string, platform::FutureProvider<PublishedPreset>>
    publishedPresetProvider{
        [](platform::Ref& ref, const std::string& slug) { return loadPublished(ref, slug); },
        dropped("publishedPresetProvider")};

const platform::Family<std::string, platform::FutureProvider<Creator>> creatorProvider{
    [](platform::Ref& ref, const std::string& handle) { return loadCreator(ref, handle); },
    dropped("creatorProvider")};

const platform::FutureProvider<std::vector<CreatorRef>> followingProvider{
    [](platform::Ref& ref) { return loadFollowing(ref); }, dropped("followingProvider")};

const platform::FutureProvider<std::vector<PublishedRef>> followFeedProvider{
    [](platform::Ref& ref) { return loadFollowFeed(ref); }, dropped("followFeedProvider", true)};

MyProfile readMyProfile(const Json& profile) {
    // An absent member, null, 12.0 or "12" gives 0; the test against end() has to come before the
    // iterator is read.
    const auto followers = profile.find("followers");
    return MyProfile{
        .handle = wire::optText(profile, "handle"),
        .name = wire::optText(profile, "name"),
        .bio = wire::optText(profile, "bio"),
        .isPublic = wire::flag(profile, "public", true),
        .indexable = wire::flag(profile, "indexable", false),
        .followers = followers != profile.end() && followers->is_number_integer()
                         ? followers->get<int64_t>()
                         : 0,
        .url = wire::optText(profile, "url"),
    };
}

const platform::FutureProvider<std::optional<MyProfile>> myProfileProvider{
    [](platform::Ref& ref) { return loadMyProfile(ref); }, dropped("myProfileProvider")};

// Being signed out gives a value of none, not a failure, so it is no case for the retry policy.
const platform::Family<std::string, platform::FutureProvider<std::optional<LikeState>>>
    presetLikeProvider{
        [](platform::Ref& ref, const std::string& slug) { return loadLike(ref, slug); },
        dropped("presetLikeProvider", true)};

}  // namespace quill::cloud
