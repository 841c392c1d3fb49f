/*
 * Tests the records of published presets, creators and profiles, and then the calls that fetch and
 * change them. The first half works on JSON and text alone. The second half runs against a
 * scripted test server whose model SetUp fills with two creators and 25 presets, and the page
 * sizes and counts expected later follow from that set. Feed tests call the notifier, wait for its
 * task and then read the state again through the container. Tests about late answers hold replies
 * back on the server and release them one at a time, so the order of requests and releases
 * matters.
 */
#include "cloud/people.h"
#include "cloud/creator_actions.h"
#include "cloud/people_feed.h"

#include "cloud/api_errors.h"
#include "platform/consumer.h"
#include "sync_fixture.h"

#include <gtest/gtest.h>

using namespace quill;
using apitest::PeopleModel;
using apitest::ScriptedReply;

namespace {

// A document that expands into a timeline: 25 minutes of focus, then a 5 minute break. Both card()
// and the server's presets use it, so breaking it would upset record and server tests alike.
constexpr const char* kDoc =
    R"({"format":"seq/1","name":"Deep work","sequence":[{"kind":"focus","duration":"PT25M"},)"
    R"({"kind":"short-break","duration":"PT5M"}]})";

// Builds a readable entry and then writes the extra members over it. Because they come last they
// can replace a default: passing "definition" swaps the good document for a refused one.
Json card(const std::string& slug, Json extra = Json::object()) {
    Json out{{"slug", slug}, {"name", "Card " + slug}, {"definition", Json::parse(kDoc)}};
    for (const auto& [key, value] : extra.items()) out[key] = value;
    return out;
}

// ---- Records ----

TEST(PeopleRecords, TagsKeepTheDirectoryTagsInReplyOrder) {
    // Three entries fall out of this list: the number and the null because they are not text, and
    // "algebra" although it is text, since it is not one of the tags that are read. The other two
    // keep their places.
    const Json mixed = card("a", {{"tags", Json::array({"maths", "algebra", 3, "work", nullptr})}});
    EXPECT_EQ(cloud::FeedCard::fromJson(mixed).tags, (std::vector<std::string>{"maths", "work"}));
    EXPECT_TRUE(cloud::FeedCard::fromJson(card("b", {{"tags", "maths"}})).tags.empty())
        << "a member that is no list gives no tags";
    EXPECT_TRUE(cloud::readTags(Json::object()).empty());
}

struct CreatorCase {
    const char* name;
    const char* json;
    std::optional<int64_t> followers;  // none: the page does not read
};

class CreatorFollowers : public testing::TestWithParam<CreatorCase> {};

// A page that must be refused throws BadReplyError. Such a row ends early, because there is no
// creator to look at.
TEST_P(CreatorFollowers, MustBeAJsonIntegerWhenPresent) {
    const Json json = Json::parse(GetParam().json);
    if (!GetParam().followers) {
        EXPECT_THROW(cloud::Creator::fromJson(json), cloud::BadReplyError);
        return;
    }
    const cloud::Creator creator = cloud::Creator::fromJson(json);
    EXPECT_EQ(creator.followers, *GetParam().followers);
}

// The JSON parser keeps 12.0 as a floating-point value, so it is refused although it equals 12. A
// missing count reads as 0 instead. In the last row one preset entry without its other members
// makes the whole creator page unreadable, not just that entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreatorFollowers,
    testing::Values(
        CreatorCase{"Integer", R"({"handle":"ada","name":"Ada","followers":12})", 12},
        CreatorCase{"Absent", R"({"handle":"ada","name":"Ada"})", 0},
        CreatorCase{"Fraction", R"({"handle":"ada","name":"Ada","followers":12.0})", std::nullopt},
        CreatorCase{"Text", R"({"handle":"ada","name":"Ada","followers":"12"})", std::nullopt},
        CreatorCase{"NoHandle", R"({"name":"Ada"})", std::nullopt},
        CreatorCase{"BadPresetEntry", R"({"handle":"ada","name":"Ada","presets":[{"slug":"x"}]})",
                    std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PeopleRecords, ACopyRecordsWhereItCameFrom) {
    // The author line and the creator's name differ on purpose, "A. L." against "Ada", so mixing
    // up the two fields would show.
    const cloud::FeedCard withCreator = cloud::FeedCard::fromJson(
        card("s1", {{"creator", {{"handle", "ada"}, {"name", "Ada"}}}, {"author", "A. L."}}));
    const state::PresetSource source = withCreator.asSource();
    EXPECT_EQ(source.slug, "s1");
    EXPECT_EQ(source.name, "Card s1");
    EXPECT_EQ(source.author, "A. L.");
    EXPECT_EQ(source.creatorHandle, "ada");
    EXPECT_EQ(source.creatorName, "Ada");
    // A creator that is not an object reads as no creator, and the rest of the preset stays
    // readable. This is milder than the follower count, where a wrong type refuses the page.
    const cloud::PublishedPreset page =
        cloud::PublishedPreset::fromJson(card("s2", {{"creator", "not an object"}}));
    EXPECT_FALSE(page.asSource().creatorHandle.has_value());
    EXPECT_FALSE(page.creator.has_value());
}

TEST(PeopleRecords, ACardsTimelineIsExpandedOnceAndSharedByItsCopies) {
    const cloud::FeedCard first = cloud::FeedCard::fromJson(card("s1"));
    // Changing likes makes a new card but keeps the pointer to the timeline. The next two checks
    // compare the shared pointer and then the address of the result, so get() must hand out one
    // stored value and not expand the document anew for each card.
    const cloud::FeedCard copy = first.copyWith({.liked = true, .likes = 4});
    EXPECT_EQ(copy.timeline, first.timeline);
    EXPECT_EQ(&first.timeline->get(), &copy.timeline->get());
    ASSERT_TRUE(first.timeline->get().has_value());
    // A document that cannot be expanded does not stop the card from being read. The failure
    // appears later, as an empty result of get().
    const cloud::FeedCard refused =
        cloud::FeedCard::fromJson(card("s2", {{"definition", {{"sequence", "nonsense"}}}}));
    EXPECT_FALSE(refused.timeline->get().has_value()) << "a refused document has no timeline";
}

// ---- Handles, notes and photo types ----

struct HandleCase {
    // The valid flag speaks of the normalised text, not of what was typed: "  @Ada_Studies " is
    // valid because it becomes "ada_studies" first.
    const char* typed;
    const char* normalised;
    bool valid;
};

class Handles : public testing::TestWithParam<HandleCase> {};

TEST_P(Handles, NormaliseThenMatchThePattern) {
    const QString normalised = cloud::normaliseHandle(QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(normalised, QString::fromUtf8(GetParam().normalised));
    EXPECT_EQ(cloud::handlePattern().match(normalised).hasMatch(), GetParam().valid);
}

// The lengths stand on both sides of the limits: two characters fail and three pass, 30 pass and
// 31 fail. One leading @ is removed, so "@@ada" keeps its second one and does not match. The row
// with a line break makes sure that the pattern covers the whole text and not just one line of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Handles,
    testing::Values(
        HandleCase{"  @Ada_Studies ", "ada_studies", true}, HandleCase{"ab", "ab", false},
        HandleCase{"1abc", "1abc", false}, HandleCase{"abc", "abc", true},
        HandleCase{"a23456789012345678901234567890", "a23456789012345678901234567890", true},
        HandleCase{"a234567890123456789012345678901", "a234567890123456789012345678901", false},
        HandleCase{"@@ada", "@ada", false}, HandleCase{"ada-lee", "ada-lee", false},
        HandleCase{"abc\ndef", "abc\ndef", false}));

TEST(MyProfileReader, ReadsEachMemberOrItsDefault) {
    const cloud::MyProfile whole{.handle = "ada",
                                 .name = "Ada",
                                 .bio = "Maths",
                                 .isPublic = false,
                                 .indexable = true,
                                 .followers = 12,
                                 .url = "https://example.test/@ada"};
    // Two rules meet in this table. A flag or count of the wrong type falls back to its default,
    // so a number for "indexable" does no harm, whereas a text member of the wrong type fails the
    // whole read. Null counts as absent for the text members.
    const struct {
        const char* name;
        Json profile;
        std::optional<cloud::MyProfile> read;  // none: the read fails
    } cases[] = {
        {"whole",
         {{"handle", "ada"},
          {"name", "Ada"},
          {"bio", "Maths"},
          {"public", false},
          {"indexable", true},
          {"followers", 12},
          {"url", "https://example.test/@ada"}},
         whole},
        {"empty", Json::object(), cloud::MyProfile{}},
        {"nulls", {{"handle", nullptr}, {"url", nullptr}}, cloud::MyProfile{}},
        {"flags and count of other types",
         {{"public", "no"}, {"indexable", 1}, {"followers", 2.5}},
         cloud::MyProfile{}},
        {"a handle that is not text", {{"handle", 42}}, std::nullopt},
        {"an address that is not text", {{"url", Json::array()}}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<cloud::MyProfile> read;
        // A failed read leaves the optional empty, which is what the failing rows expect. For the
        // other rows a thrown exception shows up as a mismatch under the row's name.
        try {
            read = cloud::readMyProfile(c.profile);
        } catch (const std::exception&) {
        }
        EXPECT_EQ(read, c.read) << c.name;
    }
}

TEST(ReportNote, IsTrimmedAndCutAt300UnitsWithoutSplittingAPair) {
    // A note of nothing but blanks gives no value instead of an empty text, which lets a report
    // leave the note out.
    EXPECT_FALSE(cloud::reportNote(QStringLiteral("   \t ")).has_value());
    EXPECT_EQ(cloud::reportNote(QStringLiteral("  spam  ")), QStringLiteral("spam"));
    const QString long400(400, QLatin1Char('x'));
    EXPECT_EQ(cloud::reportNote(long400)->size(), 300);
    // An emoji whose first half is the 300th unit.
    const QString emojiAtEnd = QString(299, QLatin1Char('x')) + QString::fromUtf8("😀") + "yy";
    // The emoji takes two UTF-16 units, here the 300th and the 301st. Cutting at exactly 300 would
    // leave half a pair, so the cut falls back to 299.
    const QString cut = *cloud::reportNote(emojiAtEnd);
    EXPECT_EQ(cut, QString(299, QLatin1Char('x')));
    // With one letter fewer the pair fills units 299 and 300. It fits whole and is kept, and just
    // the "yy" after it goes.
    const QString emojiWhole = QString(298, QLatin1Char('x')) + QString::fromUtf8("😀") + "yy";
    EXPECT_EQ(*cloud::reportNote(emojiWhole), QString(298, QLatin1Char('x')) + "😀");
}

// A type reported by the picker wins even when the ending disagrees: "image/gif" stays for me.png.
// Without one the ending is compared regardless of case, and an unknown ending or a name without a
// dot gives image/jpeg.
TEST(PhotoContentType, ComesFromThePickerElseFromTheEnding) {
    const struct {
        std::optional<QByteArray> reported;
        const char* file;
        const char* type;
    } cases[] = {
        {std::nullopt, "me.PNG", "image/png"},   {std::nullopt, "me.pNg", "image/png"},
        {std::nullopt, "me.WebP", "image/webp"}, {std::nullopt, "me.heic", "image/jpeg"},
        {std::nullopt, "png", "image/jpeg"},     {QByteArray("image/gif"), "me.png", "image/gif"}};
    for (const auto& c : cases) {
        EXPECT_EQ(cloud::photoContentType(c.reported, QString::fromLatin1(c.file)), c.type)
            << c.file;
    }
}

// ---- Against the test server ----

class PeopleServer : public SyncFixture {
protected:
    // Later tests count on this mix. Every third preset from p0 to p24 is Ada's, which makes 9 of
    // the 25, and the other 16 are Bo's. Even numbers carry "maths" (13) and odd ones "work" (12).
    // Changing the number of presets or either remainder changes the expected page sizes and
    // totals below.
    void SetUp() override {
        people().addCreator("ada", "Ada", "Maths teacher");
        people().addCreator("bo", "Bo");
        for (int i = 0; i < 25; ++i) {
            PeopleModel::Published preset;
            preset.slug = "p" + std::to_string(i);
            preset.name = "Preset " + std::to_string(i);
            preset.definition = Json::parse(kDoc);
            preset.creatorHandle = i % 3 == 0 ? "ada" : "bo";
            preset.tags = i % 2 == 0 ? Json::array({"maths"}) : Json::array({"work"});
            people().publish(std::move(preset));
        }
    }
    PeopleModel& people() { return server.model().people(); }
    // Looked up on each call and not kept, because some tests invalidate the account behind the
    // feed and then need the notifier the container holds at that moment.
    cloud::PeopleFeed& feed() { return container().read(cloud::peopleFeedProvider.notifier()); }
    // Returns a copy, so a state taken before a wait does not follow later changes. The tests call
    // this again after each step.
    cloud::PeopleFeedState state() { return container().read(cloud::peopleFeedProvider); }
    cloud::CreatorActions actions() { return container().read(cloud::creatorActionsProvider); }
    std::vector<apitest::RecordedRequest> feedRequests() {
        return server.requestsTo("GET", "/feed/presets");
    }
};

// Values are trimmed and percent-encoded, and those that would say nothing are left out: blank
// words, an offset of 0 and an offset below 0. So -3 with "x y" sends just "?q=x%20y".
TEST_F(PeopleServer, DirectoryQueriesAreBuiltFromValuesAndSentWithoutAuthorisation) {
    const struct {
        int offset;
        const char* words;
        std::optional<std::string> tag;
        const char* target;
    } cases[] = {{0, "  ", std::nullopt, "/public/directory"},
                 {0, " a&b=c ", std::string("maths"), "/public/directory?q=a%26b%3Dc&tag=maths"},
                 {20, "", std::nullopt, "/public/directory?offset=20"},
                 {-3, "x y", std::nullopt, "/public/directory?q=x%20y"}};
    for (const auto& c : cases) {
        wait(cloud::fetchDirectory(api, c.offset, QString::fromUtf8(c.words), c.tag));
        const auto& sent = server.requests().back();
        EXPECT_EQ(sent.target, c.target);
        EXPECT_FALSE(sent.header("authorization").has_value());
    }
    // The 25 presets split into a page of 20 with more to come and a rest of 5. The rest begins
    // with p20, and since 20 leaves 2 when divided by 3, its creator is Bo.
    const cloud::DirectoryPage first = wait(cloud::fetchDirectory(api, 0, {}, std::nullopt));
    EXPECT_EQ(first.presets.size(), 20u);
    EXPECT_TRUE(first.more);
    const cloud::DirectoryPage rest = wait(cloud::fetchDirectory(api, 20, {}, std::nullopt));
    EXPECT_EQ(rest.presets.size(), 5u);
    EXPECT_FALSE(rest.more);
    EXPECT_EQ(rest.presets[0].creator, (cloud::CreatorRef{"bo", "Bo"}));
}

// The directory the screens ask goes through the client the container holds.
TEST_F(PeopleServer, TheDirectoryEntryAsksThroughTheContainersClient) {
    const cloud::DirectoryApi directory = container().read(cloud::directoryApiProvider);
    // Twelve presets carry "work", so an offset of 20 lies beyond them and the page reports that
    // no more follow. The words lose their blanks here too, as in the direct call.
    const cloud::DirectoryPage page = wait(directory.page(20, QStringLiteral(" maths "), "work"));
    EXPECT_EQ(server.requests().back().target, "/public/directory?q=maths&tag=work&offset=20");
    EXPECT_FALSE(server.requests().back().header("authorization").has_value());
    EXPECT_FALSE(page.more);
}

TEST_F(PeopleServer, TheFeedIsAuthorisedOnlyWhenSignedIn) {
    // The fourth argument decides whether the authorisation header goes out. The client is signed
    // in for both requests, yet the second one, with false, carries none.
    wait(cloud::fetchFeed(api, 0, std::nullopt, true, std::nullopt));
    EXPECT_TRUE(server.requests().back().header("authorization").has_value());
    wait(cloud::fetchFeed(api, 10, 42, false, std::string("work")));
    EXPECT_FALSE(server.requests().back().header("authorization").has_value());
    EXPECT_EQ(server.requests().back().target, "/feed/presets?tag=work&offset=10&seed=42");
    // A fraction is cut off and not rounded: 9.75 becomes 9.
    server.script("GET", "/feed/presets",
                  ScriptedReply::json(200, {{"presets", Json::array()}, {"seed", 9.75}}));
    EXPECT_EQ(wait(cloud::fetchFeed(api, 0, std::nullopt, true, std::nullopt)).seed, 9)
        << "the seed is any number read without its fraction";
    server.script("GET", "/feed/presets", ScriptedReply::json(200, {{"presets", Json::array()}}));
    EXPECT_THROW(wait(cloud::fetchFeed(api, 0, std::nullopt, true, std::nullopt)),
                 cloud::BadReplyError)
        << "the seed is required";
}

TEST_F(PeopleServer, PagesCarryTheServersSeedAndAddOnlyNewSlugs) {
    // The first page also settles the seed, which the server chooses and later pages send back, so
    // that all pages come from one ordering.
    wait(feed().more());
    ASSERT_EQ(state().cards.size(), 10u);
    ASSERT_EQ(people().seedsGiven.size(), 1u);
    EXPECT_EQ(state().seed, people().seedsGiven[0]);
    EXPECT_TRUE(state().more);
    EXPECT_TRUE(feedRequests().back().query.isEmpty()) << "the first page goes without a seed";

    // The next page repeats a card already shown: only the new ones are added.
    Json repeated = people().feedPage(account, std::nullopt, 10, state().seed);
    // Takes a genuine second page of ten and puts a card from the first page in its first place.
    // Nine cards are new, so the feed grows from 10 to 19 and not to 20.
    repeated["presets"][0] = people().cardOf(*people().published(state().cards[0].slug), account);
    server.script("GET", "/feed/presets", ScriptedReply::json(200, repeated));
    wait(feed().more());
    EXPECT_EQ(feedRequests().back().query,
              "offset=10&seed=" + QByteArray::number(people().seedsGiven[0]));
    EXPECT_EQ(state().cards.size(), 19u);
    std::set<std::string> slugs;
    for (const auto& card : state().cards) slugs.insert(card.slug);
    EXPECT_EQ(slugs.size(), 19u);

    // Two more calls are enough to reach the end of the 25 presets. The request count is taken
    // after that, so the last call is shown to send nothing.
    wait(feed().more());
    wait(feed().more());
    EXPECT_FALSE(state().more);
    const size_t asked = feedRequests().size();
    wait(feed().more());
    EXPECT_EQ(feedRequests().size(), asked) << "nothing is asked once no more follow";
}

// A late page of an earlier feed arrives before the page of the feed that replaced
// it: the late one changes nothing, whether it was a first page (no seed to tell it
// apart) or a later one.
TEST_F(PeopleServer, AnAnswerForAnEarlierFeedIsDropped) {
    const struct {
        const char* name;
        bool secondPage;
        bool keepTag;
        std::optional<std::string> tag;
    } cases[] = {{"RefreshDuringASecondPage", true, true, std::nullopt},
                 {"NewTagDuringASecondPage", true, false, std::string("work")},
                 {"RefreshDuringAFirstPage", false, true, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings each case back to a loaded first page without a tag, since the case before may
        // have left "work" behind and a feed with no more pages.
        wait(feed().refresh(false, std::nullopt));
        ScriptedReply late = ScriptedReply::json(
            200, {{"presets", Json::array({card("late")})}, {"more", true}, {"seed", 1}});
        // A held reply leaves its request unanswered until releaseOne(). Both scripted replies are
        // held, so the test decides when each one arrives.
        late.holdHeaders = true;
        ScriptedReply fresh = ScriptedReply::json(
            200, {{"presets", Json::array({card("fresh")})}, {"more", false}, {"seed", 5}});
        fresh.holdHeaders = true;
        server.script("GET", "/feed/presets", late);
        server.script("GET", "/feed/presets", fresh);
        const size_t before = feedRequests().size();
        QCoro::Task<> first = c.secondPage ? feed().more() : feed().refresh(true);
        // The first request has to reach the server before the second starts. Scripted replies are
        // handed out in the order requests come in, and without this wait the "late" page could go
        // to the newer feed.
        ASSERT_TRUE(apitest::spinUntil([&] { return feedRequests().size() == before + 1; }));
        QCoro::Task<> second = feed().refresh(c.keepTag, c.tag);
        ASSERT_TRUE(apitest::spinUntil([&] { return feedRequests().size() == before + 2; }));
        // Lets the older request finish first. The state must still be loading with no cards,
        // because the newer request is pending and the older page no longer belongs to the feed.
        server.releaseOne();
        wait(std::move(first));
        EXPECT_TRUE(state().loading) << "the late page changed nothing";
        EXPECT_TRUE(state().cards.empty());
        server.releaseOne();
        wait(std::move(second));
        ASSERT_EQ(state().cards.size(), 1u);
        EXPECT_EQ(state().cards[0].slug, "fresh");
        EXPECT_EQ(state().seed, 5);
        // With keepTag the feed had no tag to keep, so none is expected. The other case must end
        // with the tag it asked for.
        EXPECT_EQ(state().tag, c.keepTag ? std::nullopt : c.tag);
    }
}

// The first page of a signed-in feed is on its way when the account signs out: its
// cards (with that account's likes and follows) never reach the new feed, whether
// or not anything watches the feed meanwhile.
TEST_F(PeopleServer, AFirstPageAskedBeforeASignOutIsDropped) {
    // A watched feed has a listener while the account changes, and an unwatched one is just read
    // again afterwards. The page must be dropped on both paths.
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "Watched" : "Unwatched");
        signedIn = true;
        // The container keeps what it has read, so changing signedIn is not enough. Both account
        // providers are invalidated to make the next read see the flag. The second pass needs this
        // as well, since the first one ended signed out.
        container().invalidate(cloud::initialAccountProvider);
        container().invalidate(cloud::accountProvider);
        std::optional<platform::Consumer> watch;
        if (watched) {
            watch.emplace(container(),
                          [](platform::Ref& ref) { ref.watch(cloud::peopleFeedProvider); });
        }
        // Confirms that the pass starts from an empty feed. The read also builds the feed's state
        // when nothing watches it.
        ASSERT_EQ(state(), cloud::PeopleFeedState{});
        ScriptedReply held = ScriptedReply::json(
            200, {{"presets", Json::array({card("mine", {{"liked", true}, {"following", true}})})},
                  {"more", true},
                  {"seed", 3}});
        held.holdHeaders = true;
        server.script("GET", "/feed/presets", held);
        const size_t before = feedRequests().size();
        QCoro::Task<> first = feed().more();
        ASSERT_TRUE(apitest::spinUntil([&] { return feedRequests().size() == before + 1; }));

        // The sign-out happens while the first request is still held, and the reply is released
        // after it. In the other order the page would arrive for the account that asked for it,
        // and the case would test nothing.
        signedIn = false;
        container().invalidate(cloud::initialAccountProvider);
        container().invalidate(cloud::accountProvider);
        server.releaseOne();
        wait(std::move(first));
        EXPECT_EQ(state(), cloud::PeopleFeedState{}) << "the previous account's page is dropped";
    }
}

TEST_F(PeopleServer, AFailedPageKeepsTheCardsAndCanBeAskedAgain) {
    wait(feed().more());
    server.script("GET", "/feed/presets", ScriptedReply::json(500, {{"detail", "Down"}}));
    // A failed page does not throw out of more(); it sets the failed flag. The next call asks
    // again, clears the flag and takes the feed from 10 to 20 cards.
    wait(feed().more());
    EXPECT_TRUE(state().failed);
    EXPECT_FALSE(state().loading);
    EXPECT_EQ(state().cards.size(), 10u);
    wait(feed().more());
    EXPECT_FALSE(state().failed);
    EXPECT_EQ(state().cards.size(), 20u);
}

TEST_F(PeopleServer, ATagNarrowsTheFeedAndSigningOutStartsItAgain) {
    wait(feed().refresh(false, std::string("work")));
    EXPECT_EQ(feedRequests().back().query, "tag=work");
    ASSERT_FALSE(state().cards.empty());
    for (const auto& shown : state().cards) EXPECT_EQ(shown.tags, std::vector<std::string>{"work"});
    // Called without arguments, refresh starts the feed again and leaves the tag alone. The first
    // call in this test passes false to set a tag of its own.
    wait(feed().refresh());
    EXPECT_EQ(state().tag, "work") << "a refresh keeps the tag";

    signedIn = false;
    container().invalidate(cloud::initialAccountProvider);
    container().invalidate(cloud::accountProvider);
    EXPECT_EQ(state(), cloud::PeopleFeedState{}) << "no cards of the previous account stay";
}

TEST_F(PeopleServer, LikesAnswerTheServersStateAndFollowsReachEveryCardOfThatCreator) {
    // Two pages load 20 of the 25 presets. At most five of Ada's nine can be missing, so at least
    // four of her cards are shown in whatever order the server gives them, which covers the lower
    // bound checked below.
    wait(feed().more());
    wait(feed().more());
    // The result is the server's own state and count, here liked with 1, so the caller need not
    // work out the new number.
    const cloud::LikeState liked = wait(actions().like("p3", true));
    EXPECT_EQ(liked, (cloud::LikeState{true, 1}));
    EXPECT_EQ(server.requests().back().method, "PUT");
    EXPECT_EQ(wait(actions().like("p3", false)), (cloud::LikeState{false, 0}));

    wait(actions().follow("ada", true));
    EXPECT_TRUE(people().follows(account, "ada"));
    int adaCards = 0;
    for (const auto& shown : state().cards) {
        const bool ada = shown.creator && shown.creator->handle == "ada";
        // Adds 1 for each of Ada's cards, as true converts to 1. The check after it runs for all
        // cards, so a follow that also marked Bo's cards would fail.
        adaCards += ada;
        EXPECT_EQ(shown.following, ada) << shown.slug;
    }
    EXPECT_GE(adaCards, 3);
    const auto following = wait(platform::awaitValue(container(), cloud::followingProvider));
    EXPECT_EQ(following, (std::vector<cloud::CreatorRef>{{"ada", "Ada"}}));
    const auto fresh = wait(platform::awaitValue(container(), cloud::followFeedProvider));
    // Ada's presets are p0, p3 and so on up to p24, nine in all.
    EXPECT_EQ(fresh.size(), 9u);

    // When the server refuses the unfollow, the error reaches the caller and the cards still show
    // Ada as followed. The shown state must not run ahead of the server's.
    server.script("DELETE", "/follows/ada", ScriptedReply::json(500, {{"detail", "Down"}}));
    EXPECT_THROW(wait(actions().follow("ada", false)), cloud::ApiException);
    for (const auto& shown : state().cards) {
        if (shown.creator && shown.creator->handle == "ada") {
            EXPECT_TRUE(shown.following);
        }
    }
}

// A kind other than "preset" or "group" goes to the creators' endpoint, as the "anything" row
// shows. The id is encoded as a single path segment, so "g/1" becomes "g%2F1" and does not add a
// level to the path.
TEST_F(PeopleServer, ReportsGoToTheirKindsEndpointWithTheNoteCut) {
    const struct {
        const char* kind;
        const char* id;
        const char* path;
    } cases[] = {{"preset", "p1", "/public/presets/p1/report"},
                 {"group", "g/1", "/groups/g%2F1/report"},
                 {"profile", "ada", "/public/creators/ada/report"},
                 {"anything", "bo", "/public/creators/bo/report"}};
    for (const auto& c : cases) {
        wait(actions().report(c.kind, c.id, "spam", QStringLiteral("   ")));
        const auto& sent = server.requests().back();
        EXPECT_EQ(sent.path, c.path);
        EXPECT_EQ(sent.json(), (Json{{"reason", "spam"}})) << "a blank note is left out";
    }
    wait(actions().report("preset", "p1", "other", QString(400, QLatin1Char('n'))));
    EXPECT_EQ(people().reports.back().body["note"].get<std::string>().size(), 300u);
    // Four reports from the table and the one with the long note.
    EXPECT_EQ(people().reports.size(), 5u);
}

TEST_F(PeopleServer, SavingTheProfileSendsTheNormalisedHandleAndStoresTheUser) {
    std::optional<Json> stored;
    // Put in place before the test first calls container(), so that the container is made with
    // this sink. The lambda keeps the user handed to it for the checks below.
    extraOverrides.push_back(cloud::profileUserSinkProvider.overrideWithValue(
        [&stored](platform::ProviderContainer&, Json user) -> QCoro::Task<> {
            stored = user;
            co_return;
        }));
    // There is no profile yet. Reading it here also gives the provider a value to hold, so the
    // second read shows that saving renews it.
    EXPECT_EQ(wait(platform::awaitValue(container(), cloud::myProfileProvider)), std::nullopt);
    wait(actions().saveProfile(QStringLiteral(" Teaches maths "), QStringLiteral("  @Ada_Lee "),
                               true, QStringLiteral(" Ada Lee "), false));
    // The two flags differ so that a swap would show: the third argument goes out as "indexable"
    // and the last one as "profilePublic". Name, handle and bio are sent without their outer
    // blanks, and the handle also loses its @ and its capitals.
    EXPECT_EQ(server.requests().back().json(), (Json{{"displayName", "Ada Lee"},
                                                     {"handle", "ada_lee"},
                                                     {"bio", "Teaches maths"},
                                                     {"profilePublic", false},
                                                     {"indexable", true}}));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((*stored)["handle"], "ada_lee");
    const auto profile = wait(platform::awaitValue(container(), cloud::myProfileProvider));
    ASSERT_TRUE(profile.has_value());
    EXPECT_FALSE(profile->isPublic);

    // A handle of nothing but blanks is left out of the request, not sent as an empty text.
    wait(actions().saveProfile({}, QStringLiteral("   "), false, QStringLiteral("Ada"), true));
    EXPECT_FALSE(server.requests().back().json().contains("handle"));
}

TEST_F(PeopleServer, APhotoGoesAsGivenAndComesBackAsTheAccountsAddress) {
    std::optional<Json> stored;
    extraOverrides.push_back(cloud::profileUserSinkProvider.overrideWithValue(
        [&stored](platform::ProviderContainer&, Json user) -> QCoro::Task<> {
            stored = user;
            co_return;
        }));
    // The first byte is not valid UTF-8 on its own, so passing the photo through a text conversion
    // would change it. The length is given so that exactly these four bytes are sent.
    wait(actions().setPhoto(QByteArray("\x89PNG", 4), "image/png"));
    const auto& photo = people().photos.at(account);
    EXPECT_EQ(photo.bytes, QByteArray("\x89PNG", 4));
    EXPECT_EQ(photo.contentType, "image/png");
    // Stops here if no user was stored, because the lines below dereference it. After removal the
    // user is stored again, with null in place of the address.
    ASSERT_TRUE(stored && (*stored)["avatarUrl"].is_string());
    wait(actions().removePhoto());
    EXPECT_TRUE((*stored)["avatarUrl"].is_null());
    EXPECT_EQ(people().photos.count(account), 0u);
}

TEST_F(PeopleServer, SignedOutEveryActionFailsBeforeSending) {
    wait(api->signOut());
    // Counted after the sign-out, so that a request made by signing out is not taken for one made
    // by an action.
    const size_t before = server.requests().size();
    for (int i = 0; i < 3; ++i) {
        try {
            if (i == 0) wait(actions().like("p1", true));
            if (i == 1) wait(actions().follow("ada", true));
            if (i == 2) wait(actions().report("preset", "p1", "spam", {}));
            // Reached when the chosen action returns without throwing. Each pass runs one action,
            // so a success cannot hide behind another action's failure.
            ADD_FAILURE() << "action " << i << " did not fail";
        } catch (const cloud::ApiException& error) {
            // The 401 is raised on this side, as the unchanged request count at the end confirms.
            EXPECT_EQ(error.status(), 401);
        }
    }
    EXPECT_EQ(server.requests().size(), before);
}

}  // namespace
