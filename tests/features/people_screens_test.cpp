/*
 * Tests the people pages (feed, directory, creator, published preset, report, publishing and
 * profile) against a test server in the same process. Widgets read their state from providers in a
 * container, the providers ask the server over the network, and the tests spin the event loop
 * until an answer has changed what is shown. The fixtures share that server, one signed-in account
 * and timers moved by hand; a scripted reply can be held back to look at a page while it waits.
 * Later tests repeat the pages under other languages, other themes and the keyboard.
 */
#include "features/people/creator_screen.h"
#include "features/people/directory_screen.h"
#include "features/people/feed_view.h"
#include "features/people/people_texts.h"
#include "features/people/profile_photo.h"
#include "features/people/profile_screen.h"
#include "features/people/publish_row.h"
#include "features/people/published_screen.h"
#include "features/people/report_sheet.h"

#include "api_server/test_api_server.h"
#include "cloud/account_notifier.h"
#include "cloud/api.h"
#include "cloud/creator_actions.h"
#include "cloud/people_feed.h"
#include "l10n/l10n.h"
#include "l10n/texts_entry.h"
#include "platform/fake_clock.h"
#include "platform/fake_timers.h"
#include "presets_fixture.h"
#include "screen_checks.h"
#include "state/settings_notifier.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/avatar.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/progress_ring.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/scroll_area.h"
#include "ui/sheet.h"
#include "ui/toast.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

using namespace quill;
using apitest::PeopleModel;
using apitest::ScriptedReply;
using features::people::shortCount;

namespace {

// A definition with one focus block of 25 minutes and one break of 5, used wherever a test needs a
// document that the engine accepts.
constexpr const char* kDoc =
    R"({"format":"seq/1","name":"Deep work","sequence":[{"kind":"focus","duration":"PT25M"},)"
    R"({"kind":"short-break","duration":"PT5M"}]})";

// The result rows `root` shows.
qsizetype shownRows(QWidget* root) {
    return featuretest::shownWidgets<ui::NavRow>(root).size();
}

// The labels of the pills `root` shows chosen.
QStringList selectedPills(QWidget* root) {
    // Goes by shown pills only, so a chosen pill on a hidden part of the page does not count.
    QStringList out;
    for (auto* pill : featuretest::shownWidgets<ui::Pill>(root))
        if (pill->isSelected()) out << pill->label();
    return out;
}

// A published preset's like and run counts, as the page shows them.
features::people::LikesAndRuns* likesAndRuns(QWidget* page) {
    return featuretest::shownPart<features::people::LikesAndRuns>(page);
}

// ---- Texts ----

TEST(ShortCount, WritesAtMostFourCharactersWithoutRoundingUp) {
    // Digits are cut off, never rounded: 1999 gives 1.9k and 999999 stays 999k instead of turning
    // into 1M. One decimal is kept below ten of a unit and dropped from there on, so 15500 gives
    // 15k, and a zero decimal is left out, so 1049 gives 1k. Negative numbers are written in full.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},         {999, "999"},      {1000, "1k"},    {1049, "1k"},      {1099, "1k"},
        {1234, "1.2k"},   {1999, "1.9k"},    {9999, "9.9k"},  {10000, "10k"},    {15500, "15k"},
        {100000, "100k"}, {999999, "999k"},  {1000000, "1M"}, {2500000, "2.5M"}, {12000000, "12M"},
        {-5, "-5"},       {-12345, "-12345"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(shortCount(n), QString::fromLatin1(text)) << n;
}

TEST(TagLabel, NamesEveryDirectoryTagAndPassesOthersThrough) {
    const auto texts = l10n::current();
    // A set, so two tags that share one label would bring the count below 14. An unknown tag comes
    // back unchanged, which is why a label equal to its tag means here that the tag has no text of
    // its own.
    QSet<QString> labels;
    for (const char* tag : cloud::kDirectoryTags) {
        const QString label = features::people::tagLabel(*texts, tag);
        EXPECT_NE(label, QString::fromLatin1(tag)) << tag;
        labels.insert(label);
    }
    EXPECT_EQ(labels.size(), 14);
    EXPECT_EQ(features::people::tagLabel(*texts, "writing"), texts->presetIconWriting());
    EXPECT_EQ(features::people::tagLabel(*texts, "knitting"), QStringLiteral("knitting"));
}

// ---- The photo that leaves ----

// A JPEG of `side` by `side / 2` pixels with an Exif block holding a GPS record whose
// area text is `marker`.
QByteArray jpegWithGps(int side, const QByteArray& marker) {
    QImage image(side, side / 2, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray plain;
    QBuffer buffer(&plain);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 90);
    // Little-endian TIFF: IFD0 with one entry, the GPS pointer; the GPS IFD with one
    // entry, the area information (undefined bytes, stored after the IFD).
    auto u16 = [](QByteArray& out, int v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    // Writes the low half first, then the high half, to match the little-endian order of u16.
    auto u32 = [&](QByteArray& out, int v) {
        u16(out, v & 0xffff);
        u16(out, v >> 16);
    };
    // The length is given because the header ends in a zero byte, which a plain C string would
    // drop.
    QByteArray tiff("II*\0", 4);
    u32(tiff, 8);
    u16(tiff, 1);  // IFD0: one entry
    u16(tiff, 0x8825);
    u16(tiff, 4);
    u32(tiff, 1);
    // Offsets count from the start of the TIFF data. The header takes 8 bytes and IFD0 takes 18 (2
    // for the entry count, 12 for the entry, 4 for the next offset), so the GPS IFD starts at 26.
    // Another entry in IFD0 would move this offset and the one below by 12.
    u32(tiff, 26);  // the GPS IFD
    u32(tiff, 0);
    u16(tiff, 1);  // GPS IFD: one entry
    u16(tiff, 0x001c);
    u16(tiff, 7);
    u32(tiff, marker.size());
    // The GPS IFD also takes 18 bytes, so its data starts at 26 + 18 = 44, where marker is
    // appended below. The marker has to be longer than 4 bytes, because TIFF keeps shorter values
    // in the entry itself instead of at an offset.
    u32(tiff, 44);
    u32(tiff, 0);
    tiff.append(marker);
    QByteArray app1("\xff\xe1", 2);
    // A JPEG segment's length counts its own 2 bytes, the 6 of the Exif heading and the TIFF data,
    // but not the two marker bytes before it. With a text of 26 bytes the TIFF data is 70 bytes
    // and the length 78. It is written high byte first, unlike the numbers inside the TIFF data.
    const int length = 2 + 6 + tiff.size();
    app1.append(char(length >> 8)).append(char(length & 0xff));
    app1.append(QByteArray("Exif\0\0", 6)).append(tiff);
    // The segment goes in right after the two bytes that open a JPEG, ahead of the segments the
    // encoder wrote.
    return plain.left(2) + app1 + plain.mid(2);
}

TEST(ProfilePhoto, LeavesWithoutItsMetadataAndAtMost1600Pixels) {
    const QByteArray marker("GPS-AREA-LAGOS-6.52N-3.37E");
    const QByteArray picked = jpegWithGps(6000, marker);
    // Makes sure the picked file really holds the GPS text and the Exif heading; without this the
    // checks for their absence below would pass on a file that never had them.
    ASSERT_TRUE(picked.contains(marker));
    ASSERT_TRUE(picked.contains(QByteArray("Exif\0\0", 6)));
    const auto prepared = features::people::preparePhoto({picked, std::nullopt, "beach.JPG"});
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(prepared->contentType, "image/jpeg");
    EXPECT_FALSE(prepared->bytes.contains(marker));
    EXPECT_FALSE(prepared->bytes.contains(QByteArray("Exif", 4)));
    const QImage sent = QImage::fromData(prepared->bytes);
    // The picture is 6000 by 3000, so bringing its longer side down to 1600 halves that for the
    // other side and keeps the shape.
    EXPECT_EQ(sent.size(), QSize(1600, 800));

    // A transparent picture, named in capitals, has to stay a PNG: the type does not fall back to
    // JPEG because of how the ending is written.
    QImage small(40, 30, QImage::Format_ARGB32);
    small.fill(Qt::transparent);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "png");
    const auto kept = features::people::preparePhoto({png, std::nullopt, "me.PNG"});
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->contentType, "image/png");
    EXPECT_EQ(QImage::fromData(kept->bytes).size(), QSize(40, 30))
        << "small pictures keep their size";

    // The name ends in .jpg, but the bytes cannot be read as a picture, so there is no result to
    // send.
    EXPECT_FALSE(features::people::preparePhoto({QByteArray("not a picture"), {}, "x.jpg"}));
}

// ---- Screens against the test server ----

class PeopleScreensTest : public PresetScreensTest {
protected:
    std::vector<platform::Override> baseOverrides() override {
        auto out = PresetScreensTest::baseOverrides();
        out.push_back(cloud::apiProvider.overrideWithValue(api));
        // The account is worked out from signedIn and ownHandle when the provider is built, not
        // each time it is read. A test that changes either one after that has to invalidate this
        // provider and accountProvider to have the change seen.
        out.push_back(cloud::initialAccountProvider.overrideWith(
            [this](platform::Ref&) -> std::optional<cloud::Account> {
                if (!signedIn) return std::nullopt;
                return cloud::Account{.id = account, .handle = ownHandle};
            }));
        return out;
    }
    // Hands the container the timers that tests move by hand, so a pause such as the one after
    // typing in the directory passes only through timers.advance().
    platform::TimerService* containerTimers() override { return &timers; }

    // A request still on its way when a test ends finishes later, in another test:
    // its time-out handle then goes back to timers that must still be there.
    static platform::FakeTimers& lastingTimers() {
        // Made once and never deleted, so they outlast every fixture. The tests of one process
        // therefore share them and their clock, which keeps the time that earlier tests moved it
        // to; a test should rely on how far it advances, not on the time itself.
        static auto* clock = new platform::FakeClock(1000);
        static auto* timers = new platform::FakeTimers(*clock);
        return *timers;
    }

    void TearDown() override {
        // Answers already sent are taken in before the fixture goes.
        spinUntil([] { return false; }, 100);
    }

    // Ada's p0, p1 and p2, tagged "maths", are there in each test of this fixture; the counts of 3
    // in the feed, the directory and the creator page come from them.
    void SetUp() override {
        people().addCreator("ada", "Ada", "Maths teacher");
        publishMany(0, 3, Json::array({"maths"}));
    }

    // Ada publishes the presets "p<from>" up to before "p<to>", tagged `tags`.
    void publishMany(int from, int to, const Json& tags = Json::array()) {
        for (int i = from; i < to; ++i) {
            PeopleModel::Published preset;
            preset.slug = "p" + std::to_string(i);
            preset.name = "Preset " + std::to_string(i);
            preset.definition = Json::parse(kDoc);
            preset.creatorHandle = "ada";
            preset.tags = tags;
            people().publish(std::move(preset));
        }
    }

    // The feed shown in `scroll`, a scroll list 460 by 820.
    features::people::PeopleFeedView* showFeedIn(QScrollArea& scroll) {
        // The scroll area takes over the view in setWidget, so the returned pointer is good only
        // as long as `scroll` lives.
        scroll.setWidgetResizable(true);
        auto* view = new features::people::PeopleFeedView(container(), navigation());
        scroll.setWidget(view);
        scroll.resize(460, 820);
        scroll.show();
        return view;
    }

    // Signs in the way the email link does: the server issues a token and the client trades it in,
    // after which the client's requests count as this account's. Returns the account's id on the
    // server.
    std::string signIn() {
        const std::string token = server.model().issueEmailToken("bo@example.com");
        wait(api->signIn("/auth/email/verify", Json{{"token", token}}));
        return server.model().account("bo@example.com").id;
    }
    PeopleModel& people() { return server.model().people(); }
    cloud::PeopleFeedState feed() { return container().read(cloud::peopleFeedProvider); }
    // Counts from the start of the fixture's server, so a test that repeats an action compares
    // with a count it took earlier.
    size_t asked(const QByteArray& method, const QByteArray& path) {
        return server.requestsTo(method, path).size();
    }

    // The order of these members matters, since they are initialised from top to bottom: api needs
    // the server's address and the timers, and account calls signIn(), which uses both server and
    // api. Moving account up would use members that do not exist yet.
    platform::FakeTimers& timers = lastingTimers();
    apitest::TestApiServer server;
    cloud::ApiClientPtr api = std::make_shared<cloud::ApiClient>(
        server.base(), std::make_shared<cloud::MemoryTokenStore>(),
        std::make_shared<cloud::NetworkTransport>(timers));
    std::string account = signIn();
    bool signedIn = true;
    std::optional<std::string> ownHandle;
};

TEST_F(PeopleScreensTest, AFeedLikeShowsAtOnceAndPutsTheDrawnValuesBackOnFailure) {
    features::people::PeopleFeedView view(container(), navigation());
    view.resize(460, 900);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.cardViews().size() == 3; }));
    EXPECT_EQ(view.below(), features::people::PeopleFeedView::Below::nothing);
    features::people::FeedCardView* card = view.cardViews().at(0);
    // Copied, because the slug is needed to find the card in the feed's state after that state has
    // changed.
    const std::string slug = card->card().slug;
    ASSERT_EQ(card->card().likes, 0);

    // The refusal is held back until server.release(), which leaves time to see the like drawn
    // before any answer is in.
    ScriptedReply refused = ScriptedReply::json(500, {{"detail", "Likes are resting"}});
    refused.holdHeaders = true;
    server.script("PUT", QByteArray("/public/presets/") + QByteArray::fromStdString(slug) + "/like",
                  refused);
    featuretest::tap(card->likes());
    // Reads the feed's state, not the widget. A count of -1 stands for a card that is no longer in
    // the feed, which none of the expected pairs can match.
    const auto shown = [&] {
        for (const auto& c : feed().cards)
            if (c.slug == slug) return std::make_pair(c.liked, c.likes);
        return std::make_pair(false, int64_t{-1});
    };
    EXPECT_EQ(shown(), std::make_pair(true, int64_t{1})) << "the like shows before the answer";
    ASSERT_TRUE(spinUntil([&] {
        return asked("PUT", "/public/presets/" + QByteArray::fromStdString(slug) + "/like") == 1;
    }));
    server.release();
    // The refused like goes back to the values drawn before the tap: not liked, 0 likes.
    ASSERT_TRUE(spinUntil([&] { return shown() == std::make_pair(false, int64_t{0}); }));

    // A success takes the server's values, whatever was shown meanwhile.
    people().published(slug)->extraLikes = 41;
    // With 41 likes from others and this one the server answers 42. Adding one to the count drawn
    // so far would give 1, so 42 can only have come from the answer.
    featuretest::tap(view.cardViews().at(0)->likes());
    ASSERT_TRUE(spinUntil([&] { return shown() == std::make_pair(true, int64_t{42}); }));
}

// A card names its maker by the creator's name, else the author; a name that is
// missing or blank counts as none: the avatar then takes the preset's letter and no
// empty name line stands beside it.
TEST_F(PeopleScreensTest, ACardWithoutAMakersNameShowsThePresetsLetterAndNoNameLine) {
    // Each maker is laid over the same preset, "Study sprint". Both an empty name and one of
    // blanks count as missing, and a creator without a name gives way to the author.
    const struct {
        const char* name;
        Json maker;
        std::optional<QString> shown;
    } cases[] = {
        {"neither", Json::object(), std::nullopt},
        {"blank author", {{"author", "  "}}, std::nullopt},
        {"creator without a name",
         {{"creator", {{"handle", "sam"}, {"name", ""}}}, {"author", nullptr}},
         std::nullopt},
        {"creator without a name, with an author",
         {{"creator", {{"handle", "sam"}, {"name", ""}}}, {"author", "Mr Okafor"}},
         QStringLiteral("Mr Okafor")},
        {"author", {{"author", "Mr Okafor"}}, QStringLiteral("Mr Okafor")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json json{{"slug", "s"}, {"name", "Study sprint"}, {"definition", Json::parse(kDoc)}};
        // Adds the case's creator and author fields to the common ones, replacing none of the
        // slug, name or definition.
        json.update(c.maker);
        features::people::FeedCardView card(container(), navigation(),
                                            cloud::FeedCard::fromJson(json));
        card.resize(460, card.heightForWidth(460));
        card.show();
        EXPECT_EQ(card.shownName(), c.shown);
        auto* avatar = card.findChild<ui::ProfileAvatar*>();
        ASSERT_NE(avatar, nullptr);
        // With a name shown the avatar takes its first letter, "M" for "Mr Okafor"; without one it
        // takes the preset's, "S" for "Study sprint".
        EXPECT_EQ(avatar->initial(), c.shown ? c.shown->left(1) : QStringLiteral("S"));
        for (auto* label : card.findChildren<ui::KitLabel*>())
            EXPECT_FALSE(label->text().trimmed().isEmpty());
    }
}

TEST_F(PeopleScreensTest, InAScrollListOnlyTheCardsNearTheShownPartAreBuilt) {
    // Adds p3 to p39 to the three presets of the set-up, 40 in all, enough for several screens of
    // cards.
    publishMany(3, 40);
    QScrollArea scroll;
    auto* view = showFeedIn(scroll);
    ASSERT_TRUE(spinUntil([&] { return !feed().cards.empty() && !feed().loading; }));
    view->loadMore();
    ASSERT_TRUE(spinUntil([&] { return feed().cards.size() >= 20 && !feed().loading; }));
    // The condition never holds, so this simply runs the event loop for 100 milliseconds, letting
    // the list finish building and laying out before its cards are counted.
    spinUntil([] { return false; }, 100);
    // cardCount() counts the places for all the feed's cards, while cardViews() holds just the
    // cards that are built; the gap between the two is what this test is about.
    const int count = view->cardCount();
    EXPECT_EQ(count, static_cast<int>(feed().cards.size()));
    EXPECT_GT(view->cardViews().size(), 1);
    EXPECT_LT(view->cardViews().size(), count) << "the cards far below are not built";
    ASSERT_EQ(view->cardViews().first()->card().slug, feed().cards.front().slug);

    // At the end of the list the last cards are built and the first ones let go.
    QScrollBar* bar = scroll.verticalScrollBar();
    // Scrolls to the end again on each pass, because the end can move while cards are being built
    // there. The wait is over once the feed's last card is built and its first one has been let
    // go.
    ASSERT_TRUE(spinUntil([&] {
        bar->setValue(bar->maximum());
        const auto views = view->cardViews();
        return !views.isEmpty() && views.last()->card().slug == feed().cards.back().slug &&
               views.first()->card().slug != feed().cards.front().slug;
    }));
    EXPECT_EQ(view->cardCount(), count) << "every card keeps its place";
}

// A feed whose cards a test sets.
class ScriptedFeed : public cloud::PeopleFeed {
public:
    // Replaces the whole state in one go. With more set to false the view has no further page to
    // ask for, so nothing but the test changes the cards.
    void show(std::vector<cloud::FeedCard> cards) {
        cloud::PeopleFeedState next;
        next.cards = std::move(cards);
        next.more = false;
        setState(std::move(next));
    }
};

// The list holds its cards in blocks; after any change of the cards (more at the
// end, some gone from the middle, a new first one, another order, fewer, none) it
// shows every card once, in the feed's order and top to bottom, as a list built
// anew would, and an unchanged card keeps its view.
TEST(PeopleFeedListTest, TheListFollowsEveryChangeOfTheCardsInOrder) {
    // Filled in when the container builds the feed, which happens while the view is being set up.
    // The container owns the feed, so the pointer must not be used after it; the check below makes
    // sure that it was set.
    ScriptedFeed* scripted = nullptr;
    platform::ProviderContainer container({cloud::peopleFeedProvider.overrideWith(
        [&scripted](platform::Ref&) -> std::unique_ptr<cloud::PeopleFeed> {
            auto feed = std::make_unique<ScriptedFeed>();
            scripted = feed.get();
            return feed;
        })});
    QWidget host;
    auto* view = new features::people::PeopleFeedView(container, {});
    (new QVBoxLayout(&host))->addWidget(view);
    host.resize(460, 800);
    host.show();
    ASSERT_NE(scripted, nullptr);
    // The end is left out: range(0, 3) gives 0, 1 and 2.
    const auto range = [](int from, int to) {
        std::vector<int> out;
        for (int i = from; i < to; ++i) out.push_back(i);
        return out;
    };
    std::vector<int> reversed = range(0, 23);
    std::reverse(reversed.begin(), reversed.end());
    std::vector<int> holed = range(0, 35);
    std::erase_if(holed, [](int i) { return i == 5 || i == 12 || i == 20; });
    std::vector<int> firstNew = {99};
    for (int i : holed) firstNew.push_back(i);
    // The sizes run 25, 35, 32, 33, 23, 3, 0 and 14. In turn that is more cards at the end, three
    // gone from the middle, a new first card, the reverse order, a short list, none, and a list
    // filled again from nothing. Each step works on what the one before it left, so their order is
    // part of the test.
    const std::vector<std::vector<int>> steps = {range(0, 25), range(0, 35), holed, firstNew,
                                                 reversed,     range(0, 3),  {},    range(0, 14)};
    // One value per card, as the feed keeps them: an unchanged card is the same value.
    std::map<int, cloud::FeedCard> values;
    for (const std::vector<int>& step : steps) {
        std::vector<cloud::FeedCard> cards;
        std::vector<std::string> slugs;
        for (int i : step) {
            if (!values.count(i)) {
                values.emplace(
                    i, cloud::FeedCard::fromJson(Json{{"slug", "p" + std::to_string(i)},
                                                      {"name", "Preset " + std::to_string(i)},
                                                      {"definition", Json::parse(kDoc)}}));
            }
            cards.push_back(values.at(i));
            slugs.push_back(cards.back().slug);
        }
        // The views before the change, by slug. A QPointer turns null when its view is deleted, so
        // a new view made at an old one's address cannot pass for the one that was kept.
        std::map<std::string, QPointer<features::people::FeedCardView>> before;
        for (features::people::FeedCardView* card : view->cardViews())
            before[card->card().slug] = card;
        scripted->show(cards);
        ASSERT_TRUE(apitest::spinUntil([&] {
            // The view sits in a plain layout here and not in a scroll list, so it builds a view
            // for each card and the two counts can be compared.
            return view->cardViews().size() == static_cast<int>(step.size());
        })) << step.size();
        // The views may exist before they have their places, so the layout gets another 20
        // milliseconds before the positions are read.
        apitest::spinUntil([] { return false; }, 20);
        EXPECT_EQ(view->cardCount(), static_cast<int>(step.size()));
        std::vector<std::string> shown;
        // Starts at the smallest int so that the first card passes at any position. After it each
        // top must be strictly lower on the page, which also catches two cards laid on one
        // another.
        int lastTop = std::numeric_limits<int>::min();
        for (features::people::FeedCardView* card : view->cardViews()) {
            shown.push_back(card->card().slug);
            const int top = card->mapTo(view, QPoint(0, 0)).y();
            EXPECT_GT(top, lastTop) << card->card().slug << " is below the card before it";
            lastTop = top;
            if (before.count(card->card().slug)) {
                EXPECT_EQ(before.at(card->card().slug).data(), card)
                    << card->card().slug << " keeps its view";
            }
        }
        // Compares the whole sequence, so a card that is missing, shown twice or out of place
        // fails here.
        EXPECT_EQ(shown, slugs);
    }
}

// Watches the heights a card is laid out at.
class HeightWatch : public QObject {
public:
    // Starts at the largest int, so a card that is not resized while it is watched keeps that
    // value and passes the check.
    int lowest = std::numeric_limits<int>::max();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A widget already has its new size when its resize event arrives, so height() is the
        // height just set. The event is only looked at and goes on to the card.
        if (event->type() == QEvent::Resize)
            lowest = std::min(lowest, static_cast<QWidget*>(watched)->height());
        return QObject::eventFilter(watched, event);
    }
};

// A page of new cards lengthens the list before it is laid out: the cards already
// built are never squeezed below their height, not even for one frame.
TEST_F(PeopleScreensTest, ANewPageNeverSqueezesTheBuiltCards) {
    publishMany(3, 60);
    QScrollArea scroll;
    auto* view = showFeedIn(scroll);
    ASSERT_TRUE(spinUntil([&] { return !feed().cards.empty() && !feed().loading; }));
    spinUntil([] { return false; }, 100);
    // The cards built before any new page arrives; they are compared later by pointer and by
    // position.
    const QList<features::people::FeedCardView*> built = view->cardViews();
    ASSERT_FALSE(built.isEmpty());
    // Holds the filters, since installEventFilter does not take them over. Declared after
    // `scroll`, they are destroyed before the cards, and Qt drops a filter when its object goes.
    std::vector<std::unique_ptr<HeightWatch>> watches;
    for (features::people::FeedCardView* card : built) {
        watches.push_back(std::make_unique<HeightWatch>());
        card->installEventFilter(watches.back().get());
    }
    // Each round waits until the feed has grown and stopped loading; otherwise the second
    // loadMore() could come while the first page is still on its way.
    for (int page = 0; page < 2; ++page) {
        const size_t before = feed().cards.size();
        view->loadMore();
        ASSERT_TRUE(spinUntil([&] { return feed().cards.size() > before && !feed().loading; }));
    }
    spinUntil([] { return false; }, 100);
    for (int i = 0; i < built.size(); ++i) {
        // New cards are added below, so the earlier ones must still be the same widgets at the
        // same indexes.
        ASSERT_EQ(view->cardViews().at(i), built.at(i)) << "the shown cards stay built";
        // The lowest height seen is compared with the height the card needs at its width. A single
        // short frame would lower it for good, even if the next layout put the height right.
        EXPECT_GE(watches[i]->lowest, built.at(i)->heightForWidth(built.at(i)->width()))
            << built.at(i)->card().slug;
    }
}

TEST_F(PeopleScreensTest, ATagPillOnACardNarrowsTheWholeFeed) {
    features::people::PeopleFeedView view(container(), navigation());
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.cardViews().size() == 3; }));
    EXPECT_TRUE(view.tagPills().at(0)->isSelected()) << "For you";
    view.pick(std::string("maths"));
    ASSERT_TRUE(spinUntil([&] { return !feed().loading && feed().tag == "maths"; }));
    // The pill at 0 is "For you" and the one at 1 is "maths". Picking a tag moves the choice, so
    // the first has to be let go as well.
    EXPECT_TRUE(view.tagPills().at(1)->isSelected());
    EXPECT_FALSE(view.tagPills().at(0)->isSelected());
    view.pick(std::string("work"));
    ASSERT_TRUE(spinUntil([&] { return !feed().loading; }));
    // None of Ada's presets carries the tag "work", so the answer has no cards and no more pages,
    // and the feed says it is empty.
    EXPECT_EQ(view.below(), features::people::PeopleFeedView::Below::empty);
}

TEST_F(PeopleScreensTest, TheDirectoryWaitsForAPauseInTypingAndKeepsOnlyTheNewestAnswer) {
    // The tag is unknown on purpose: the screen falls back to "All", and the request goes out
    // without a tag, so all three presets come back.
    features::people::DirectoryScreen screen(container(), navigation(), std::string("not-a-tag"));
    const auto texts = l10n::current();
    ASSERT_TRUE(spinUntil([&] { return !screen.loading(); }));
    EXPECT_EQ(selectedPills(&screen), QStringList{texts->directoryAll()});
    EXPECT_EQ(server.requests().back().target, "/public/directory");
    EXPECT_EQ(shownRows(&screen), 3);
    const size_t before = asked("GET", "/public/directory");

    // The page's only text field is its search.
    auto* edit = qobject_cast<QLineEdit*>(screen.findChild<ui::FocusInput*>()->editor());
    ASSERT_NE(edit, nullptr);
    // The second text comes 0.3 seconds after the first and starts the wait again. After another
    // 0.3 nothing has been sent, and 0.2 more sends one request with the last text alone. The
    // advance of 0.4 further down is also enough, so the pause is longer than 0.3 and no longer
    // than 0.4 seconds.
    edit->setText(QStringLiteral("pr"));
    timers.advance(0.3);
    edit->setText(QStringLiteral("prese"));
    timers.advance(0.3);
    EXPECT_EQ(asked("GET", "/public/directory"), before) << "still typing";
    timers.advance(0.2);
    ASSERT_TRUE(spinUntil([&] { return !screen.loading(); }));
    ASSERT_EQ(asked("GET", "/public/directory"), before + 1);
    EXPECT_EQ(server.requests().back().query, "q=prese");

    // An old search's slow answer arrives after a newer one's: it is dropped.
    ScriptedReply slow = ScriptedReply::json(
        200,
        {{"presets", Json::array({people().refOf(*people().published("p0"))})}, {"more", false}});
    // Holds back an answer with a single preset, p0, so that it can arrive after the answer to a
    // later request.
    slow.holdHeaders = true;
    server.script("GET", "/public/directory", slow);
    edit->setText(QStringLiteral("old"));
    timers.advance(0.4);
    ASSERT_TRUE(spinUntil([&] { return asked("GET", "/public/directory") == before + 2; }));
    // Clearing the text and picking a tag makes the screen ask again while the request for "old"
    // still waits for its answer.
    edit->setText(QString());
    screen.pick(std::string("maths"));
    ASSERT_TRUE(spinUntil([&] { return !screen.loading(); }));
    // The generation goes with the newest request; if the late answer were taken in or set off a
    // new load, this value or the rows below would change.
    const uint64_t newest = screen.generation();
    server.release();
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(screen.generation(), newest);
    // The late answer held one preset and the newest one three, so the number of rows tells which
    // of them is shown.
    EXPECT_EQ(shownRows(&screen), 3) << "the maths answer stays";
    EXPECT_EQ(selectedPills(&screen), QStringList{features::people::tagLabel(*texts, "maths")});
}

TEST_F(PeopleScreensTest, AReportSendsOnceWithTheNoteCutAtAWholeCharacter) {
    features::people::ReportSheet sheet(container(), "preset", "p1", QStringLiteral("@ada"), {});
    EXPECT_FALSE(sheet.sendButton()->isTapEnabled()) << "no reason yet";
    ui::FocusInput* note =
        featuretest::shownInput(&sheet, container().read(l10n::textsProvider)->reportNote());
    ASSERT_NE(note, nullptr);
    // The emoji takes two UTF-16 units. After 299 x's, a cut at 300 units would keep only its
    // first half, so the emoji is dropped whole and the note sent is the 299 x's alone.
    note->setText(QString(299, QLatin1Char('x')) + QString::fromUtf8("😀 tail"));
    EXPECT_FALSE(sheet.sendButton()->isTapEnabled()) << "a note alone does not enable it";
    sheet.choose("spam");
    ASSERT_TRUE(sheet.sendButton()->isTapEnabled());
    featuretest::tap(sheet.sendButton());
    // A second send() while the one from the tap is still on its way; a single report on the
    // server shows that it was ignored.
    features::common::launch(&sheet, sheet.send());
    ASSERT_TRUE(spinUntil([&] { return sheet.sent(); }));
    ASSERT_EQ(people().reports.size(), 1u);
    EXPECT_EQ(people().reports[0].body["note"], std::string(299, 'x'));
    EXPECT_EQ(people().reports[0].body["reason"], "spam");
}

TEST_F(PeopleScreensTest, SignedOutAReportOpensSignInInstead) {
    signedIn = false;
    QWidget host;
    // Signed out, no sheet is built: the call returns null and moves to the sign-in page instead.
    EXPECT_EQ(features::people::showReportSheet(&host, container(), navigation(), "preset", "p1",
                                                QStringLiteral("x")),
              nullptr);
    EXPECT_EQ(visits(), QStringList{"push /signin"});
}

TEST_F(PeopleScreensTest, ThePublishedPageLikesOnlyWhenSignedInAndNotOwn) {
    const struct {
        const char* name;
        bool signedIn;
        std::optional<std::string> handle;
        bool tappable;
    } cases[] = {{"SignedOut", false, std::nullopt, false},
                 {"Own", true, std::string("ada"), false},
                 {"Someone", true, std::nullopt, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signedIn = c.signedIn;
        ownHandle = c.handle;
        // The account that accountProvider holds starts from the initial one, so both are dropped
        // for the new signedIn and ownHandle to take effect.
        container().invalidate(cloud::initialAccountProvider);
        container().invalidate(cloud::accountProvider);
        // The server lives through all three cases and keeps its list of requests, so the
        // signed-out case compares with the count at its own start.
        const size_t likesAsked = asked("GET", "/public/presets/p1/like");
        features::people::PublishedPresetScreen screen(container(), navigation(), "p1");
        ASSERT_TRUE(spinUntil([&] {
            return screen.shown() == features::people::PublishedPresetScreen::Shown::page;
        }));
        // Signed in, the heart waits for the user's like from the server; signed out,
        // nothing is asked.
        if (c.signedIn) {
            // There are two layers here: the outer value is there once the provider has answered,
            // and the inner one once that answer holds a like.
            ASSERT_TRUE(spinUntil([&] {
                const auto& like = container().read(cloud::presetLikeProvider("p1"));
                return like.valueOrNull() && like.valueOrNull()->has_value();
            }));
        }
        featuretest::settle();
        ASSERT_NE(likesAndRuns(&screen), nullptr);
        // The heart can be tapped in the third case only: signed out there is nobody to like as,
        // and in the second the account's handle, "ada", is the maker's own.
        EXPECT_EQ(likesAndRuns(&screen)->likes()->isTapEnabled(), c.tappable);
        if (!c.signedIn) {
            EXPECT_EQ(asked("GET", "/public/presets/p1/like"), likesAsked);
        }
    }
}

TEST_F(PeopleScreensTest, APublishedDocumentTheEngineRefusesShowsWithoutStrip) {
    PeopleModel::Published odd;
    odd.slug = "odd";
    odd.name = "Odd";
    // The sequence is a text where a list belongs, so the document can be stored and sent but not
    // run.
    odd.definition = Json{{"format", "seq/1"}, {"sequence", "not a list"}};
    people().publish(std::move(odd));
    features::people::PublishedPresetScreen screen(container(), navigation(), "odd");
    ASSERT_TRUE(spinUntil(
        [&] { return screen.shown() == features::people::PublishedPresetScreen::Shown::page; }));
    EXPECT_TRUE(screen.findChildren<ui::RhythmStrip*>().isEmpty());
}

TEST_F(PeopleScreensTest, ACreatorPageFollowsOnceAtATimeAndSignedOutOffersSignIn) {
    using features::people::CreatorScreen;
    const auto texts = l10n::current();
    {
        // This block has a scope of its own so that the signed-out screen is gone before the
        // account changes and a new screen is opened.
        signedIn = false;
        container().invalidate(cloud::initialAccountProvider);
        container().invalidate(cloud::accountProvider);
        CreatorScreen screen(container(), navigation(), "ada");
        ASSERT_TRUE(spinUntil([&] { return screen.shown() == CreatorScreen::Shown::page; }));
        EXPECT_NE(featuretest::shownControl(&screen, texts->creatorsSignInToFollow()), nullptr);
        EXPECT_EQ(featuretest::shownControl(&screen, texts->creatorsFollow()), nullptr);
        EXPECT_EQ(shownRows(&screen), 3);
    }
    signedIn = true;
    container().invalidate(cloud::initialAccountProvider);
    container().invalidate(cloud::accountProvider);
    CreatorScreen screen(container(), navigation(), "ada");
    ASSERT_TRUE(spinUntil(
        [&] { return featuretest::shownControl(&screen, texts->creatorsFollow()) != nullptr; }));
    // Two calls in a row, the second while the first waits for its answer. The server must see one
    // PUT, and busy() must be over once the button says that the user follows.
    features::common::launch(&screen, screen.follow(true));
    features::common::launch(&screen, screen.follow(true));
    ASSERT_TRUE(spinUntil(
        [&] { return featuretest::shownControl(&screen, texts->creatorsFollowing()) != nullptr; }));
    EXPECT_EQ(featuretest::shownControl(&screen, texts->creatorsFollow()), nullptr);
    EXPECT_FALSE(screen.busy());
    EXPECT_EQ(asked("PUT", "/follows/ada"), 1u) << "the second tap was ignored";
    EXPECT_TRUE(people().follows(account, "ada"));
}

TEST_F(PeopleScreensTest, AMissingCreatorShowsTheFailedBlock) {
    features::people::CreatorScreen screen(container(), navigation(), "nobody");
    ASSERT_TRUE(spinUntil(
        [&] { return screen.shown() == features::people::CreatorScreen::Shown::failed; }));
}

}  // namespace

TEST_F(PeopleScreensTest, PublishingBacksThePresetUpPublishesItAndTagsThePage) {
    people().addCreator("bo", "Bo", "");
    // Ties the creator to the signed-in account, so that what this account publishes belongs to
    // "bo".
    people().creator("bo")->accountId = account;
    const std::string id = save(kDoc, "Evening reading");
    // The row below is built from the stored preset, and reading that through `*stored(id)` needs
    // it to be there, so the test waits for it first.
    ASSERT_TRUE(waitForPreset(id, [](const auto& preset) { return preset.has_value(); }));
    auto* row = new features::people::PublishRow(container(), *stored(id));
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    column->addWidget(row);
    page.show();
    EXPECT_FALSE(row->published());
    EXPECT_TRUE(row->tagPills().isEmpty()) << "no tags before the page exists";

    // The switch backs the preset up, publishes it and takes the page's slug back in.
    wait(row->setPublished(true));
    // published() turns true only when the page's slug has come back into the stored preset, which
    // can be after setPublished() has returned, so the test waits for that and for the row to be
    // free again.
    ASSERT_TRUE(spinUntil([&] { return row->published() && !row->busy(); }));
    EXPECT_EQ(asked("POST", QByteArray("/presets/") + QByteArray::fromStdString(id) + "/publish"),
              1u);
    ASSERT_TRUE(people().publishedFrom(account, id));
    // With a page in place the row offers one pill for each directory tag; before that it had
    // none.
    EXPECT_EQ(row->tagPills().size(), static_cast<qsizetype>(std::size(cloud::kDirectoryTags)));

    // Tags are sent at once, and a fourth cannot be chosen.
    for (const char* tag : {"maths", "work", "reading"}) {
        wait(row->toggleTag(tag));
    }
    EXPECT_EQ(row->chosen(), (std::vector<std::string>{"maths", "work", "reading"}));
    EXPECT_EQ(people().publishedFrom(account, id)->tags, Json::array({"maths", "work", "reading"}));
    // Counts the pills that can be tapped. With three tags chosen the others are switched off,
    // while the chosen ones stay on so that a tag can be taken away again.
    int enabled = 0;
    for (ui::Pill* pill : row->tagPills()) enabled += pill->isTapEnabled() ? 1 : 0;
    EXPECT_EQ(enabled, 3) << "only the chosen tags can still be tapped";

    // A refused change puts the tags back and says why.
    server.script("PUT", QByteArray("/presets/") + QByteArray::fromStdString(id) + "/tags",
                  ScriptedReply::json(500, {{"detail", "Tags are resting"}}));
    // Tapping a chosen tag would take it away. The server refuses, so all three come back, in the
    // order in which they were chosen.
    wait(row->toggleTag("maths"));
    EXPECT_EQ(row->chosen(), (std::vector<std::string>{"maths", "work", "reading"}));

    // Switching off takes the page down, and the next sync clears the slug.
    wait(row->setPublished(false));
    ASSERT_TRUE(spinUntil([&] { return !row->published() && !row->busy(); }));
    EXPECT_FALSE(people().publishedFrom(account, id));
}

// ---- The profile screen ----

TEST(ProfileSavable, NeedsANameAndAValidHandleOrNoneForAFirstProfile) {
    using features::people::profileSavable;
    // Saving needs a loaded profile and a name that is more than blanks. The handle is tidied
    // before it is judged, so " @Bo_Reads " passes; "ab" is too short, 30 characters are allowed
    // and 31 are not. An empty or blank handle passes only while no profile is stored, since the
    // server then makes one.
    const struct {
        const char* name;
        bool loaded;
        bool stored;
        QString nameText;
        QString handle;
        bool savable;
    } cases[] = {
        {"Valid", true, true, "Bo", "bo_reads", true},
        {"AtCapitalsAndBlanks", true, true, "Bo", " @Bo_Reads ", true},
        {"TwoLetters", true, true, "Bo", "ab", false},
        {"StartsWithADigit", true, true, "Bo", "1abc", false},
        {"ThirtyCharacters", true, true, "Bo", "a" + QString(29, QLatin1Char('b')), true},
        {"ThirtyOneCharacters", true, true, "Bo", "a" + QString(30, QLatin1Char('b')), false},
        {"EmptyWithAStoredProfile", true, true, "Bo", "", false},
        {"EmptyForAFirstProfile", true, false, "Bo", "  ", true},
        {"NameOfSpaces", true, false, "   ", "bo_reads", false},
        {"NotLoaded", false, false, "Bo", "bo_reads", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(profileSavable(c.loaded, c.stored, c.nameText, c.handle), c.savable) << c.name;
    }
}

class ProfileScreenTest : public PeopleScreensTest {
protected:
    std::vector<platform::Override> baseOverrides() override {
        auto out = PeopleScreensTest::baseOverrides();
        out.push_back(features::people::photoPickerProvider.overrideWith(
            [this](platform::Ref&) -> features::people::PhotoPicker {
                // Gives back whatever `picked` holds at the time of the call, so a test sets it
                // before each photo action. Left empty, it means that the person cancelled. The
                // counter shows whether the picker was opened at all.
                return [this](QPointer<QWidget>)
                           -> QCoro::Task<std::optional<features::people::PickedPhoto>> {
                    ++pickerOpened;
                    co_return picked;
                };
            }));
        return out;
    }

    void SetUp() override {
        PeopleScreensTest::SetUp();
        // An age band that may save a profile. The test for the under-13 band overwrites it before
        // it opens the screen.
        server.model().account("bo@example.com").user["ageBand"] = "18-plus";
    }

    std::shared_ptr<const l10n::AppLocalizations> texts() {
        return container().read(l10n::textsProvider);
    }
    // The field whose editor a person knows by `name`; null when none is shown.
    static ui::FocusInput* field(QWidget* screen, const QString& name) {
        // Finds the field by what it announces in the current language and does so on each call,
        // so it goes on working after the texts change or the screen rebuilds its fields.
        for (auto* input : screen->findChildren<ui::FocusInput*>()) {
            if (input->isVisibleTo(screen) && input->editor()->accessibleName() == name)
                return input;
        }
        return nullptr;
    }
    ui::FocusInput* nameField(QWidget* screen) { return field(screen, texts()->creatorsName()); }
    ui::FocusInput* handleField(QWidget* screen) {
        return field(screen, texts()->creatorsHandle());
    }
    ui::FocusInput* bioField(QWidget* screen) { return field(screen, texts()->creatorsShortBio()); }
    // The footer's save button, whichever it says; null when not shown.
    ui::PrimaryButton* saveButton(QWidget* screen) {
        // The label changes while saving, so both names are tried; looking for "Save" alone would
        // find nothing during a save.
        auto* save = featuretest::shownControl<ui::PrimaryButton>(screen, texts()->commonSave());
        return save ? save : featuretest::shownControl<ui::PrimaryButton>(screen, saving());
    }
    QString saving() { return texts()->creatorsSaving(); }
    bool busy(QWidget* screen) {
        // Busy is judged from the button's text, as a person would see it, and not from the
        // screen's own state.
        return featuretest::shownControl<ui::PrimaryButton>(screen, saving()) != nullptr;
    }
    // The photo control, whichever it says; null when not shown.
    ui::Pressable* photoControl(QWidget* screen) {
        auto* photo = featuretest::shownControl(screen, texts()->profilePhotoAdd());
        return photo ? photo : featuretest::shownControl(screen, texts()->profilePhotoChange());
    }
    // Whether the profile did not load (its banner shows) or loaded (neither the
    // banner nor the loading ring shows).
    bool loadFailed(QWidget* screen) {
        return featuretest::everyShownText(screen).contains(texts()->creatorsProfileLoadFailed());
    }
    bool filled(QWidget* screen) {
        const auto rings = screen->findChildren<ui::ProgressRing*>();
        // Loaded is what remains when neither the failure banner nor a ring shows. Only rings that
        // show count, since one can be hidden and still be there.
        return !loadFailed(screen) && std::none_of(rings.begin(), rings.end(), [&](QWidget* ring) {
            return ring->isVisibleTo(screen);
        });
    }
    // The caption under the handle: the rule, or that the server makes one.
    QString handleCaption(QWidget* screen) {
        const QStringList shown = featuretest::everyShownText(screen);
        const bool rule = shown.contains(texts()->creatorsHandleRule());
        const bool made = shown.contains(texts()->creatorsHandleMade());
        // If both captions show, or neither, the result is empty, so a comparison with either text
        // fails instead of passing by luck.
        return rule == made ? QString()
               : rule       ? texts()->creatorsHandleRule()
                            : texts()->creatorsHandleMade();
    }
    // The line under the intro: where the profile is and its followers; empty
    // when none shows.
    QString profileLine(QWidget* screen) {
        // The line is known by its end, a dot and the text for 0 followers, so it is found only
        // for a profile that nobody follows, as in these tests.
        const QString followers = QStringLiteral(" · ") + texts()->creatorsFollowers(0);
        for (const QString& text : featuretest::everyShownText(screen))
            if (text.endsWith(followers)) return text;
        return QString();
    }
    // The switch rows, as they announce themselves, and whether they are on.
    ui::Pressable* publicRow(QWidget* screen) {
        // A switch row announces its title and its caption as two lines, and the name has to match
        // in full.
        return featuretest::shownControl(screen, texts()->creatorsPublic() + QLatin1Char('\n') +
                                                     texts()->creatorsPublicCaption());
    }
    ui::Pressable* indexableRow(QWidget* screen) {
        return featuretest::shownControl(screen, texts()->creatorsSearchEngines() +
                                                     QLatin1Char('\n') +
                                                     texts()->creatorsSearchEnginesCaption());
    }
    // A row that is not there counts as off.
    static bool on(ui::Pressable* row) { return row && ui::accessibleStateOf(row).checked; }
    bool isPublic(QWidget* screen) { return on(publicRow(screen)); }
    bool indexable(QWidget* screen) { return on(indexableRow(screen)); }

    // The screen, shown in a window, once its profile has loaded.
    std::unique_ptr<features::people::ProfileScreen> open() {
        // Waits for either outcome, loaded or failed, and returns the screen even if neither has
        // come in time; a test that needs a certain one checks filled() or loadFailed() itself.
        auto screen = std::make_unique<features::people::ProfileScreen>(container(), navigation());
        screen->resize(460, 900);
        screen->show();
        spinUntil([&] { return filled(screen.get()) || loadFailed(screen.get()); });
        featuretest::settle();
        return screen;
    }
    // The screen in a tall active window of its own, once its profile has loaded;
    // the window owns it.
    features::people::ProfileScreen* openInWindow(QWidget& window) {
        // Keyboard focus needs an active window, which open() does not set up. The height leaves
        // room for the whole page, so that Tab does not have to scroll.
        window.resize(460, 1400);
        auto* column = new QVBoxLayout(&window);
        auto* screen = new features::people::ProfileScreen(container(), navigation());
        column->addWidget(screen);
        window.show();
        QApplication::setActiveWindow(&window);
        spinUntil([&] { return filled(screen); });
        featuretest::settle();
        return screen;
    }
    // Gives the account a stored profile on the server.
    void storedProfile() {
        // Comes before the screen is opened, since the fields are filled from the first answer.
        // The creator is public unless a test changes that.
        people().addCreator("bo_reads", "Bo Lind", "Reads a lot");
        people().creator("bo_reads")->accountId = account;
    }
    std::vector<QString> toasts(QWidget* screen) {
        std::vector<QString> out;
        // Searches from the window down, as a toast need not be a child of the screen that caused
        // it.
        for (ui::Toast* toast : screen->window()->findChildren<ui::Toast*>())
            for (ui::KitLabel* label : toast->findChildren<ui::KitLabel*>())
                out.push_back(label->text());
        return out;
    }
    std::optional<apitest::RecordedRequest> lastTo(const QByteArray& method,
                                                   const QByteArray& path) {
        const auto found = server.requestsTo(method, path);
        if (found.empty()) return std::nullopt;
        return found.back();
    }

    int pickerOpened = 0;
    std::optional<features::people::PickedPhoto> picked;
};

TEST_F(ProfileScreenTest, SignedOutOffersSigningInInsteadOfTheFields) {
    signedIn = false;
    container().invalidate(cloud::initialAccountProvider);
    container().invalidate(cloud::accountProvider);
    auto screen = std::make_unique<features::people::ProfileScreen>(container(), navigation());
    screen->resize(460, 900);
    screen->show();
    featuretest::settle();
    const auto inputs = screen->findChildren<ui::FocusInput*>();
    // The fields may exist as hidden widgets; what counts is that none of them shows.
    EXPECT_TRUE(std::none_of(inputs.begin(), inputs.end(), [&](QWidget* input) {
        return input->isVisibleTo(screen.get());
    })) << "no field shows";
    EXPECT_EQ(saveButton(screen.get()), nullptr);
    ui::PrimaryButton* signIn = nullptr;
    for (auto* b : screen->findChildren<ui::PrimaryButton*>())
        if (b->isVisibleTo(screen.get()) &&
            b->accessibleName() == l10n::current()->togetherSignIn())
            signIn = b;
    ASSERT_NE(signIn, nullptr);

    // Signing in shows the profile's fields.
    signedIn = true;
    // The same screen stays open while the account changes, so the fields have to appear in place.
    container().invalidate(cloud::initialAccountProvider);
    container().invalidate(cloud::accountProvider);
    ASSERT_TRUE(spinUntil([&] { return saveButton(screen.get()) != nullptr; }));
    EXPECT_NE(nameField(screen.get()), nullptr);
    EXPECT_FALSE(signIn->isVisibleTo(screen.get()));
}

TEST_F(ProfileScreenTest, AFirstProfileWithoutAHandleSavesAndShowsTheHandleTheServerMade) {
    auto screen = open();
    ASSERT_TRUE(filled(screen.get()));
    EXPECT_EQ(handleField(screen.get())->text(), QString());
    EXPECT_EQ(handleCaption(screen.get()), l10n::current()->creatorsHandleMade());
    EXPECT_TRUE(profileLine(screen.get()).isEmpty()) << "no stored profile yet";
    EXPECT_FALSE(saveButton(screen.get())->isTapEnabled()) << "no name yet";

    featuretest::typeInto(nameField(screen.get()), QStringLiteral("  Bo Lind "));
    featuretest::typeInto(bioField(screen.get()), QStringLiteral(" Reads a lot "));
    ASSERT_TRUE(saveButton(screen.get())->isTapEnabled());
    featuretest::tap(saveButton(screen.get()));
    ASSERT_TRUE(spinUntil([&] { return asked("PATCH", "/me") == 1 && !busy(screen.get()); }));
    const Json body = Json::parse(lastTo("PATCH", "/me")->body.toStdString());
    // The comparison takes in the whole body, so it also shows that no handle is sent when the
    // field is empty. The blanks typed around the name and the bio are gone, and the untouched
    // switches send public as true and search engines as false.
    EXPECT_EQ(body, (Json{{"displayName", "Bo Lind"},
                          {"bio", "Reads a lot"},
                          {"profilePublic", true},
                          {"indexable", false}}));
    // The handle is made by the server and reaches the field with the answer. From then on a
    // profile is stored, so the caption changes to the rule and the line with the address appears.
    ASSERT_TRUE(spinUntil([&] { return !handleField(screen.get())->text().isEmpty(); }));
    const QString made = handleField(screen.get())->text();
    EXPECT_TRUE(cloud::handlePattern().match(made).hasMatch()) << made.toStdString();
    EXPECT_EQ(handleCaption(screen.get()), l10n::current()->creatorsHandleRule());
    EXPECT_EQ(profileLine(screen.get()), QStringLiteral("https://quillmere.example/u/") + made +
                                             QStringLiteral(" · ") +
                                             l10n::current()->creatorsFollowers(0));
    EXPECT_EQ(container().read(cloud::accountProvider)->handle, made.toStdString())
        << "the answered user is the account now";
    EXPECT_EQ(saveButton(screen.get())->label(), l10n::current()->commonSave());
}

TEST_F(ProfileScreenTest, AStoredProfileFillsTheFieldsOnceAndTheHandleIsSentNormalised) {
    storedProfile();
    // Set before the screen opens. For a profile that is not public the line under the intro shows
    // the private note in place of the address.
    people().creator("bo_reads")->isPublic = false;
    auto screen = open();
    EXPECT_EQ(nameField(screen.get())->text(), QStringLiteral("Bo Lind"));
    EXPECT_EQ(handleField(screen.get())->text(), QStringLiteral("bo_reads"));
    EXPECT_EQ(bioField(screen.get())->text(), QStringLiteral("Reads a lot"));
    EXPECT_FALSE(isPublic(screen.get()));
    EXPECT_FALSE(indexable(screen.get()));
    EXPECT_EQ(profileLine(screen.get()), l10n::current()->creatorsPrivateNote() +
                                             QStringLiteral(" · ") +
                                             l10n::current()->creatorsFollowers(0));

    // An empty handle cannot be saved once there is a profile.
    featuretest::typeInto(handleField(screen.get()), QString());
    EXPECT_FALSE(saveButton(screen.get())->isTapEnabled());
    EXPECT_EQ(handleCaption(screen.get()), l10n::current()->creatorsHandleRule());

    // A later answer of the profile does not overwrite what is typed.
    featuretest::typeInto(handleField(screen.get()), QStringLiteral(" @Bo_Pages "));
    // Makes the profile load again while the field holds unsaved text; the new answer must not
    // fill the fields a second time.
    container().invalidate(cloud::myProfileProvider);
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(handleField(screen.get())->text(), QStringLiteral(" @Bo_Pages "));

    screen->setPublic(true);
    screen->setIndexable(true);
    wait(screen->save());
    const Json body = Json::parse(lastTo("PATCH", "/me")->body.toStdString());
    // The typed text " @Bo_Pages " is sent without its blanks and its @ and in small letters.
    EXPECT_EQ(body["handle"], "bo_pages");
    EXPECT_EQ(body["profilePublic"], true);
    EXPECT_EQ(body["indexable"], true);
    // After a save the fields do take the server's values, so the field now shows the tidied
    // handle and not what was typed.
    EXPECT_EQ(handleField(screen.get())->text(), QStringLiteral("bo_pages")) << "filled again";
    EXPECT_TRUE(people().creator("bo_pages"));
}

TEST_F(ProfileScreenTest, TurningASwitchSendsNothingUntilSaved) {
    storedProfile();
    auto screen = open();
    ASSERT_TRUE(isPublic(screen.get()));
    publicRow(screen.get())->activate();
    featuretest::settle();
    EXPECT_FALSE(isPublic(screen.get()));
    // The screen is closed with the switch still turned, which shows that leaving it does not save
    // either; the short spin after it gives a request time to arrive.
    screen.reset();
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(asked("PATCH", "/me"), 0u);
    EXPECT_TRUE(people().creator("bo_reads")->isPublic);
}

TEST_F(ProfileScreenTest, WhileSavingTheButtonSaysSoAndAFailureKeepsWhatWasTyped) {
    storedProfile();
    auto screen = open();
    ScriptedReply refused = ScriptedReply::json(400, {{"detail", "That handle is taken"}});
    // With the answer held back the screen stays in its saving state until server.release(), so
    // its button and photo control can be looked at.
    refused.holdHeaders = true;
    server.script("PATCH", "/me", refused);
    featuretest::typeInto(handleField(screen.get()), QStringLiteral("ada"));
    featuretest::tap(saveButton(screen.get()));
    ASSERT_TRUE(spinUntil([&] { return asked("PATCH", "/me") == 1; }));
    EXPECT_TRUE(busy(screen.get()));
    EXPECT_EQ(saveButton(screen.get())->label(), l10n::current()->creatorsSaving());
    EXPECT_FALSE(saveButton(screen.get())->isTapEnabled());
    EXPECT_FALSE(photoControl(screen.get())->isTapEnabled());
    server.release();
    ASSERT_TRUE(spinUntil([&] { return !busy(screen.get()); }));
    EXPECT_EQ(handleField(screen.get())->text(), QStringLiteral("ada"));
    EXPECT_EQ(saveButton(screen.get())->label(), l10n::current()->commonSave());
    EXPECT_TRUE(photoControl(screen.get())->isTapEnabled());
    // The outcome is not checked here: the spin only gives the toast up to a second to appear, and
    // the search for its text below decides.
    spinUntil([&] { return !toasts(screen.get()).empty(); }, 1000);
    const auto shown = toasts(screen.get());
    EXPECT_NE(std::find(shown.begin(), shown.end(), QStringLiteral("That handle is taken")),
              shown.end());
}

TEST_F(ProfileScreenTest, AProfileThatDidNotLoadOffersTryAgainAndCannotBeSaved) {
    // The scripted failure meets the first load. The tap on the banner's action asks again, and
    // that answer fills the screen.
    server.script("GET", "/me/profile", ScriptedReply::json(500, {{"detail", "Resting"}}));
    auto screen = open();
    ASSERT_TRUE(loadFailed(screen.get()));
    EXPECT_FALSE(saveButton(screen.get())->isTapEnabled());
    auto* banner = screen->findChild<ui::AlertBanner*>();
    ASSERT_NE(banner, nullptr);
    featuretest::tap(banner->action());
    ASSERT_TRUE(spinUntil([&] { return filled(screen.get()); }));
    EXPECT_FALSE(loadFailed(screen.get()));
}

TEST_F(ProfileScreenTest, AnUnder13BandSavesNothing) {
    server.model().account("bo@example.com").user["ageBand"] = "under-13";
    auto screen = open();
    featuretest::typeInto(nameField(screen.get()), QStringLiteral("Bo"));
    // Calls the actions directly and not through their controls, so the rule has to hold inside
    // them and not just in a button that is switched off. The photo action must stop before the
    // picker opens.
    wait(screen->save());
    wait(screen->photoAction(QString::fromLatin1(features::people::kPhotoChoose)));
    EXPECT_EQ(asked("PATCH", "/me"), 0u);
    EXPECT_EQ(pickerOpened, 0);
}

TEST_F(ProfileScreenTest, APickedPhotoLeavesReEncodedAndRemovingItTakesItAway) {
    storedProfile();
    auto screen = open();
    const QByteArray marker("GPS-AREA-LAGOS-6.52N-3.37E");

    // Cancelled: nothing is sent.
    wait(screen->photoAction(QString::fromLatin1(features::people::kPhotoChoose)));
    // `picked` is still empty, as if the person had closed the picker: it was opened, but no photo
    // goes out.
    EXPECT_EQ(pickerOpened, 1);
    EXPECT_EQ(asked("PUT", "/me/avatar"), 0u);

    // A file that is no picture is not sent either.
    picked = features::people::PickedPhoto{QByteArray("not a picture"), std::nullopt, "x.jpg"};
    wait(screen->photoAction(QString::fromLatin1(features::people::kPhotoChoose)));
    EXPECT_EQ(asked("PUT", "/me/avatar"), 0u);

    // The same picture as in the test of preparePhoto, this time followed to the server: what
    // arrives is the smaller JPEG without the GPS text.
    picked = features::people::PickedPhoto{jpegWithGps(6000, marker), std::nullopt, "beach.JPG"};
    wait(screen->photoAction(QString::fromLatin1(features::people::kPhotoChoose)));
    const auto put = lastTo("PUT", "/me/avatar");
    ASSERT_TRUE(put.has_value());
    EXPECT_EQ(put->header("content-type"), std::optional<QByteArray>("image/jpeg"));
    EXPECT_FALSE(put->body.contains(marker));
    EXPECT_EQ(QImage::fromData(put->body).size(), QSize(1600, 800));
    // The address of the photo reaches the account with the answer, and the photo control then
    // offers a change instead of adding one.
    ASSERT_TRUE(container().read(cloud::accountProvider)->avatarUrl.has_value());
    featuretest::settle();
    EXPECT_EQ(photoControl(screen.get())->accessibleName(), l10n::current()->profilePhotoChange());

    // A PNG named in capitals goes as a PNG.
    QImage small(40, 30, QImage::Format_ARGB32);
    small.fill(Qt::transparent);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "png");
    picked = features::people::PickedPhoto{png, std::nullopt, "ME.PNG"};
    wait(screen->photoAction(QString::fromLatin1(features::people::kPhotoChoose)));
    EXPECT_EQ(lastTo("PUT", "/me/avatar")->header("content-type"),
              std::optional<QByteArray>("image/png"));

    wait(screen->photoAction(QString::fromLatin1(features::people::kPhotoRemove)));
    EXPECT_EQ(asked("DELETE", "/me/avatar"), 1u);
    // Removing a photo clears the address in the account too, so the control offers adding one
    // again.
    EXPECT_FALSE(container().read(cloud::accountProvider)->avatarUrl.has_value());
    featuretest::settle();
    EXPECT_EQ(photoControl(screen.get())->accessibleName(), l10n::current()->profilePhotoAdd());
}

TEST_F(ProfileScreenTest, ThePhotoSheetOffersRemovingOnlyWithAPhoto) {
    storedProfile();
    auto screen = open();
    // Launched and not waited for, because the sheet has to be looked at while it is open.
    features::common::launch(screen.get(), screen->editPhoto());
    ASSERT_TRUE(spinUntil([&] { return ui::sheetOpenOver(screen.get()); }));
    featuretest::settle();
    QStringList rows;
    for (ui::NavRow* row : screen->window()->findChildren<ui::NavRow*>()) {
        // The search starts at the window, where the sheet lies over the screen; rows that are
        // hidden or belong to another window are left out.
        if (row->isVisible() && row->window() == screen->window()) rows << row->accessibleName();
    }
    const auto texts = l10n::current();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const QString& name) {
        return name.contains(texts->profilePhotoChoose());
    }));
    EXPECT_FALSE(std::any_of(rows.begin(), rows.end(), [&](const QString& name) {
        return name.contains(texts->profilePhotoRemove());
    }));
}

TEST_F(ProfileScreenTest, TheScreenFollowsALanguageChangeAndKeepsWhatWasTyped) {
    storedProfile();
    auto screen = open();
    featuretest::typeInto(bioField(screen.get()), QStringLiteral("Half typed"));
    wait(featuretest::changeLanguage(container(), "yo"));
    featuretest::settle();
    const auto yo = container().read(l10n::textsProvider);
    // Makes sure that the language has really changed, so that the comparisons below are made with
    // the new texts.
    ASSERT_EQ(yo->localeName(), QStringLiteral("yo"));
    EXPECT_EQ(handleCaption(screen.get()), yo->creatorsHandleRule());
    EXPECT_EQ(saveButton(screen.get())->label(), yo->commonSave());
    EXPECT_EQ(bioField(screen.get())->text(), QStringLiteral("Half typed"));
}

namespace {

// The people pages follow a change of language where they stand: nothing of the
// old language stays, and what was typed, chosen and answered stays.
TEST_F(PeopleScreensTest, ThePagesFollowALanguageChangeAndKeepWhatTheyHold) {
    using features::people::CreatorScreen;
    using features::people::PublishedPresetScreen;
    // The kit's own texts (the back action's name) follow the catalogue the program
    // puts in place before any screen hears of a new language.
    const auto before = l10n::current();
    // Sets the current catalogue at once and again on each change of language, for as long as this
    // object lives. It is made before the pages so that it hears of a change first. The setting is
    // shared by the whole program, so the old catalogue is put back at the end of the test.
    platform::Consumer current(
        container(), [](platform::Ref& ref) { l10n::setCurrent(ref.watch(l10n::textsProvider)); });
    QWidget host;
    host.resize(460, 900);
    auto* column = new QVBoxLayout(&host);
    auto* directory =
        new features::people::DirectoryScreen(container(), navigation(), std::string("maths"));
    auto* creator = new CreatorScreen(container(), navigation(), "ada");
    auto* following = new features::people::FollowingScreen(container(), navigation());
    auto* published = new PublishedPresetScreen(container(), navigation(), "p1");
    for (QWidget* page : {static_cast<QWidget*>(directory), static_cast<QWidget*>(creator),
                          static_cast<QWidget*>(following), static_cast<QWidget*>(published)})
        column->addWidget(page);
    host.show();
    ASSERT_TRUE(spinUntil([&] {
        // The four pages load on their own, so the wait covers the directory's rows, both detail
        // pages and the answer about the like, without which the heart cannot be tapped.
        return !directory->loading() && creator->shown() == CreatorScreen::Shown::page &&
               published->shown() == PublishedPresetScreen::Shown::page &&
               likesAndRuns(published) && likesAndRuns(published)->likes()->isTapEnabled();
    }));
    featuretest::typeInto(directory->findChild<ui::FocusInput*>(), QStringLiteral("pre"));
    wait(likesAndRuns(published)->toggle());
    ASSERT_NE(likesAndRuns(published), nullptr);
    // The like was answered before any language changes: liked, with a count of 1. The loop below
    // expects that very state after each change.
    ASSERT_EQ(likesAndRuns(published)->kept(), (cloud::LikeState{true, 1}));
    featuretest::settle();

    for (const char* language : {"yo", "ig"}) {
        SCOPED_TRACE(language);
        wait(featuretest::changeLanguage(container(), language));
        featuretest::settle();
        const auto texts = container().read(l10n::textsProvider);
        ASSERT_EQ(texts->localeName(), QString::fromLatin1(language));
        // The English catalogue is looked up by name, because l10n::current() has moved on to the
        // new language by now.
        const QSet<QString> stale = featuretest::englishOnly(
            *l10n::lookupAppLocalizations({QStringLiteral("en"), {}}), *texts);
        for (QWidget* page : {static_cast<QWidget*>(directory), static_cast<QWidget*>(creator),
                              static_cast<QWidget*>(following), static_cast<QWidget*>(published)}) {
            const QStringList shown = featuretest::everyShownText(page);
            // One condition serves all four pages: each needs just one of these texts, and a page
            // that shows none of them has not taken the new language or has lost its content.
            EXPECT_TRUE(shown.contains(texts->directoryAll()) ||
                        shown.contains(texts->creatorsPresets()) ||
                        shown.contains(texts->accountFollowing()) ||
                        shown.contains(texts->creatorsPublicPreset()))
                << page->metaObject()->className();
            for (const QString& text : shown) {
                EXPECT_FALSE(stale.contains(text))
                    << page->metaObject()->className() << ": " << text.toStdString();
            }
        }
        // The "All" pill and the creator's presets heading take their own words in
        // Igbo.
        EXPECT_EQ(directory->pills().at(0)->label(), texts->directoryAll());
        EXPECT_TRUE(featuretest::everyShownText(creator).contains(texts->creatorsPresets()));
        // The search text was typed before the first change and must come through both of them, as
        // must the chosen tag.
        EXPECT_EQ(directory->findChild<ui::FocusInput*>()->text(), QStringLiteral("pre"));
        EXPECT_EQ(selectedPills(directory),
                  QStringList{features::people::tagLabel(*texts, "maths")});
        EXPECT_TRUE(directory->pills().at(1)->isSelected());
        ASSERT_NE(likesAndRuns(published), nullptr);
        EXPECT_EQ(likesAndRuns(published)->kept(), (cloud::LikeState{true, 1}))
            << "the answered like stays";
        EXPECT_EQ(likesAndRuns(published)->likes()->countText(), QStringLiteral("1"));
    }
    const auto ig = l10n::lookupAppLocalizations({QStringLiteral("ig"), {}});
    // Igbo uses the same words for "All" in the directory and in the rooms filter, so the
    // directory's text is tied to that one.
    EXPECT_EQ(ig->directoryAll(), ig->roomsFilterAll());
    l10n::setCurrent(before);
}

// The failed blocks of the public pages and the credit line of a copied preset take
// a new language from the texts their pages watch.
TEST_F(PeopleScreensTest, TheFailedBlocksAndTheCreditFollowALanguageChange) {
    using features::people::CreatorScreen;
    using features::people::PublishedPresetScreen;
    PeopleModel::Published copy;
    copy.slug = "copy";
    copy.name = "Essay drafts";  // a name no catalogue has
    copy.definition = Json::parse(kDoc);
    copy.creatorHandle = "ada";
    // The preset this one was copied from. The credit line takes its name and its creator's name
    // from here.
    copy.source = Json{
        {"slug", "p0"}, {"name", "Preset 0"}, {"creator", {{"handle", "ada"}, {"name", "Ada"}}}};
    people().publish(std::move(copy));
    QWidget host;
    host.resize(460, 2400);
    auto* column = new QVBoxLayout(&host);
    auto* missingCreator = new CreatorScreen(container(), navigation(), "nobody");
    auto* missingPreset = new PublishedPresetScreen(container(), navigation(), "missing");
    auto* credited = new PublishedPresetScreen(container(), navigation(), "copy");
    column->addWidget(missingCreator);
    column->addWidget(missingPreset);
    column->addWidget(credited);
    host.show();
    // All three pages sit in one window, and each has to reach its end state, two failed and one
    // loaded, before the language changes.
    ASSERT_TRUE(spinUntil([&] {
        return missingCreator->shown() == CreatorScreen::Shown::failed &&
               missingPreset->shown() == PublishedPresetScreen::Shown::failed &&
               credited->shown() == PublishedPresetScreen::Shown::page;
    }));
    featuretest::settle();

    const featuretest::Retexted yo = featuretest::changeLanguageAndLook(container(), &host, "yo");
    EXPECT_TRUE(yo.stale.isEmpty()) << yo.stale.join(" | ").toStdString();
    EXPECT_TRUE(
        featuretest::everyShownText(missingCreator).contains(yo.texts->creatorsFailedBody()));
    EXPECT_TRUE(
        featuretest::everyShownText(missingPreset).contains(yo.texts->creatorsFailedBody()));
    const auto* credit = credited->findChild<features::people::SourceCredit*>();
    ASSERT_NE(credit, nullptr);
    // The sentence is in the new language, while the two names in it stay as the source gave them.
    EXPECT_EQ(credit->text(),
              yo.texts->presetFromSourceBy(QStringLiteral("Ada"), QStringLiteral("Preset 0")));
}

// The accent texts of the published page (its kind line and the credit of its
// source) stay readable on the page in every theme.
TEST_F(PeopleScreensTest, ThePublishedPagesAccentTextsAreReadableInEveryTheme) {
    PeopleModel::Published copy;
    copy.slug = "copy";
    copy.name = "Copy";
    copy.definition = Json::parse(kDoc);
    copy.creatorHandle = "ada";
    copy.source = Json{
        {"slug", "p0"}, {"name", "Preset 0"}, {"creator", {{"handle", "ada"}, {"name", "Ada"}}}};
    people().publish(std::move(copy));
    for (const theme::FocusTheme look : theme::kAllThemes) {
        QWidget root;
        // The theme is set on the root before the screen is built under it, so the screen takes
        // its colours from this theme from the start.
        theme::FocusContext::setScope(&root, look);
        auto* column = new QVBoxLayout(&root);
        auto* screen =
            new features::people::PublishedPresetScreen(container(), navigation(), "copy");
        column->addWidget(screen);
        root.resize(460, 900);
        root.show();
        ASSERT_TRUE(spinUntil([&] {
            return screen->shown() == features::people::PublishedPresetScreen::Shown::page;
        }));
        featuretest::settle();
        const theme::Palette& palette = theme::paletteOf(look);
        auto* credit = screen->findChild<features::people::SourceCredit*>();
        ASSERT_NE(credit, nullptr);
        ui::KitLabel* kind = nullptr;
        // The kind line has no type or name of its own to search for, so it is found by its text.
        for (auto* label : screen->findChildren<ui::KitLabel*>())
            if (label->text() == l10n::current()->creatorsPublicPreset()) kind = label;
        ASSERT_NE(kind, nullptr);
        EXPECT_GE(theme::contrastRatio(kind->color(), palette.bg), 4.5) << theme::themeName(look);
        // The credit's darkest (or, on a dark page, brightest) ink against the page.
        const QImage shot =
            root.grab(QRect(credit->mapTo(&root, QPoint(0, 0)), credit->size())).toImage();
        // 1 is the lowest contrast there is, that of a colour with itself. The edges of letters
        // blend into the page and score lower than their full ink, so the highest value over all
        // pixels stands for the ink.
        double best = 1;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor seen = shot.pixelColor(x, y);
                // Only opaque pixels are compared, since a see-through colour has no contrast of
                // its own with the page.
                if (seen.alpha() == 255)
                    best = std::max(best, theme::contrastRatio(seen, palette.bg));
            }
        }
        EXPECT_GE(best, 4.5) << theme::themeName(look);
    }
}

}  // namespace
namespace {

// The stops of one round of Tab through `window`, from its first control.
QList<QWidget*> tabStops(QWidget& window) {
    // Starts from the window itself, so the first Tab lands on the first control.
    window.setFocus();
    QList<QWidget*> stops;
    // A round ends when the focus is gone or is back at the first stop. The limit of 200 ends the
    // walk if Tab gets caught in a loop that never comes back to that stop.
    for (int i = 0; i < 200; ++i) {
        QWidget* from = QApplication::focusWidget();
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(from ? from : &window, &tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || (!stops.isEmpty() && now == stops.first())) break;
        stops << now;
    }
    return stops;
}

// Tab goes through a page's controls from top to bottom, each showing its ring;
// nothing without a ring takes a turn except the page's own scrolling list (which
// the arrow keys scroll) and the text fields.
TEST_F(PeopleScreensTest, TabGoesThroughThePagesTopToBottomWithARing) {
    using features::people::PublishedPresetScreen;
    // Each page comes with its own test of being ready. The published page waits for its heart to
    // be enabled, since a control that is still off is not a Tab stop and would be missing from
    // the round.
    const struct {
        const char* name;
        std::function<QWidget*()> make;
        std::function<bool(QWidget*)> ready;
    } pages[] = {
        {"Directory",
         [&] { return new features::people::DirectoryScreen(container(), navigation(), {}); },
         [](QWidget* page) {
             return !static_cast<features::people::DirectoryScreen*>(page)->loading();
         }},
        {"Published", [&] { return new PublishedPresetScreen(container(), navigation(), "p1"); },
         [](QWidget* page) {
             auto* screen = static_cast<PublishedPresetScreen*>(page);
             return likesAndRuns(screen) && likesAndRuns(screen)->likes()->isTapEnabled();
         }},
        {"Feed", [&] { return new features::people::PeopleFeedView(container(), navigation()); },
         [](QWidget* page) {
             return static_cast<features::people::PeopleFeedView*>(page)->cardViews().size() == 3;
         }},
    };
    for (const auto& c : pages) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(460, 1400);
        auto* column = new QVBoxLayout(&window);
        QWidget* page = c.make();
        column->addWidget(page);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(spinUntil([&] { return c.ready(page); }));
        featuretest::settle();
        const QList<QWidget*> stops = tabStops(window);
        QSet<QWidget*> reached(stops.begin(), stops.end());
        QPoint last(-1, -1);
        for (QWidget* stop : stops) {
            auto* control = qobject_cast<ui::Pressable*>(stop);
            if (!control) {
                EXPECT_TRUE(qobject_cast<ui::ScrollArea*>(stop) || qobject_cast<QLineEdit*>(stop))
                    << "a stop without a ring: " << stop->metaObject()->className();
                continue;
            }
            // The round has moved the focus on since, so it is set again with the reason Tab
            // gives, under which the ring has to show.
            stop->setFocus(Qt::TabFocusReason);
            EXPECT_TRUE(control->showsFocusRing()) << control->accessibleName().toStdString();
            // Never back up the page.
            const QPoint at = stop->mapTo(&window, QPoint(0, 0));
            // Two pixels of leeway let controls that stand side by side differ a little in height
            // without counting as a step back up.
            EXPECT_GE(at.y(), last.y() - 2) << control->accessibleName().toStdString();
            last = at;
        }
        // The other direction: each control that shows and can be tapped must have had its turn,
        // or it could not be reached from the keyboard.
        for (ui::Pressable* control : page->findChildren<ui::Pressable*>()) {
            if (control->isVisibleTo(&window) && control->isTapEnabled()) {
                EXPECT_TRUE(reached.contains(control)) << control->accessibleName().toStdString();
            }
        }
    }
}

// Tab goes through the profile as it reads (back, photo, fields, switches, save)
// when it first shows and after each in-place rebuild of its parts: a switch, a
// save, a new photo and a change of language.
TEST_F(ProfileScreenTest, TabGoesThroughTheProfileTopToBottomAfterEveryRebuild) {
    storedProfile();
    QWidget window;
    auto* screen = openInWindow(window);
    ASSERT_TRUE(filled(screen));

    // The stops of one round of Tab by what they are; the page's scrolling list
    // (which the arrow keys scroll) is left out.
    auto order = [&] {
        QStringList out;
        QPoint last(-1, -1);
        for (QWidget* stop : tabStops(window)) {
            if (qobject_cast<ui::ScrollArea*>(stop)) continue;
            // The focus may be on a part's inner widget, such as the editor inside a text field,
            // so a part also counts when it contains the stop. The parts are looked up anew at
            // each stop, because a rebuild can replace them.
            auto within = [stop](QWidget* part) {
                return part && (part == stop || part->isAncestorOf(stop));
            };
            // The class name stays when no part matches, so an unexpected stop shows up by name
            // when the orders are compared.
            QString what = QString::fromLatin1(stop->metaObject()->className());
            if (stop->parentWidget() && qobject_cast<ui::TopBar*>(stop->parentWidget()))
                what = QStringLiteral("back");
            else if (within(photoControl(screen)))
                what = QStringLiteral("photo");
            else if (within(nameField(screen)))
                what = QStringLiteral("name");
            else if (within(handleField(screen)))
                what = QStringLiteral("handle");
            else if (within(bioField(screen)))
                what = QStringLiteral("bio");
            else if (within(publicRow(screen)))
                what = QStringLiteral("public");
            else if (within(indexableRow(screen)))
                what = QStringLiteral("indexable");
            else if (within(saveButton(screen)))
                what = QStringLiteral("save");
            // One stop each: a switch row's knob is none of its own.
            out << what;
            // Never back up the page.
            const QPoint at = stop->mapTo(&window, QPoint(0, 0));
            EXPECT_GE(at.y(), last.y() - 2) << what.toStdString();
            last = at;
        }
        return out.join(QLatin1Char(' ')).toStdString();
    };
    // The order in which the page reads. Each stop adds one word, so a stop that is missing,
    // doubled or out of place changes the text.
    const std::string reading = "back photo name handle bio public indexable save";
    EXPECT_EQ(order(), reading) << "first shown";

    // The steps from here on run on the same screen, one after another, so each order is checked
    // on top of the rebuilds before it.
    screen->setPublic(false);
    featuretest::settle();
    EXPECT_EQ(order(), reading) << "after a switch";

    wait(screen->save());
    ASSERT_EQ(asked("PATCH", "/me"), 1u);
    featuretest::settle();
    EXPECT_EQ(order(), reading) << "after a save";

    QImage small(40, 30, QImage::Format_ARGB32);
    small.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "png");
    // Set before the photo action, which takes the picture from here; the upload then changes the
    // photo control, one more part that is rebuilt in place.
    picked = features::people::PickedPhoto{png, std::nullopt, "me.png"};
    wait(screen->photoAction(QString::fromLatin1(features::people::kPhotoChoose)));
    ASSERT_EQ(asked("PUT", "/me/avatar"), 1u);
    featuretest::settle();
    EXPECT_EQ(photoControl(screen)->accessibleName(), l10n::current()->profilePhotoChange());
    EXPECT_EQ(order(), reading) << "after a new photo";

    wait(featuretest::changeLanguage(container(), "yo"));
    featuretest::settle();
    ASSERT_EQ(container().read(l10n::textsProvider)->localeName(), QStringLiteral("yo"));
    EXPECT_EQ(order(), reading) << "after a change of language";
}

}  // namespace

// A switch turned from the keyboard keeps the keyboard, and Tab goes on from it.
TEST_F(ProfileScreenTest, ASwitchTurnedFromTheKeyboardKeepsTheKeyboard) {
    storedProfile();
    QWidget window;
    auto* screen = openInWindow(window);
    ASSERT_TRUE(filled(screen));
    ASSERT_TRUE(isPublic(screen));
    // Focus is given with the reason Tab would give, so the ring shows from the start, as it does
    // for someone who uses the keyboard.
    publicRow(screen)->setFocus(Qt::TabFocusReason);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &space);
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    // Asks again which widget has the focus, because the press may already have rebuilt the row,
    // and the release has to go to the widget that is there now.
    QApplication::sendEvent(QApplication::focusWidget(), &spaceUp);
    featuretest::settle();
    EXPECT_FALSE(isPublic(screen));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // The row is looked up again after the rebuild. This check also accepts focus inside the row
    // and names the class if it is elsewhere; the stricter one below wants the row itself.
    EXPECT_TRUE((focused == publicRow(screen) || publicRow(screen)->isAncestorOf(focused)))
        << focused->metaObject()->className();
    EXPECT_TRUE(publicRow(screen)->showsFocusRing());
    EXPECT_EQ(focused, publicRow(screen));
    // One Tab goes on to the next switch's row.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
    // The next stop has to be the row of the second switch: had the rebuild put the new row at the
    // end of the focus order, Tab would go somewhere else.
    EXPECT_EQ(QApplication::focusWidget(), indexableRow(screen));
    EXPECT_TRUE(indexableRow(screen)->showsFocusRing());
}
