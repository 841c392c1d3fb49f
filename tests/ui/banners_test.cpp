/*
 * Exercises the notice widgets and the avatar, partly through pure functions (alertActionBeside,
 * avatarInitial, decodeAvatar) and partly through real widgets that are sized and then measured.
 * The pure functions pin exact thresholds and fallbacks. The widget tests check that layout,
 * accessible names and the loading state follow from the constructor's arguments. Height depends
 * on width in these widgets, so a test asks heightForWidth before it resizes.
 */
#include "ui/banners.h"
#include "kit_test_util.h"
#include "ui/accessibility.h"
#include "ui/avatar.h"
#include "ui/buttons.h"

#include <QBuffer>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace quill::ui;
using namespace kit_test;

// The action stays beside the message while the width left for the text, after the action's width
// and a further 40, is at least 160 times the text scale. At 259 only 159 is left, so it moves
// below. At scale 1.5 the need is 240: 400 leaves 300 and fits, 300 leaves 200 and does not.
TEST(AlertBannerTest, ActionBesideOrBelow) {
    EXPECT_TRUE(alertActionBeside(400, 60));
    EXPECT_TRUE(alertActionBeside(260, 60));  // 260 - 100 = 160
    EXPECT_FALSE(alertActionBeside(259, 60));
    EXPECT_TRUE(alertActionBeside(400, 60, 1.5));   // 300 >= 240
    EXPECT_FALSE(alertActionBeside(300, 60, 1.5));  // a larger text scale needs more room
}

TEST(AlertBannerTest, LayoutFollowsTheWidth) {
    AlertBanner banner("Could not sync.", FocusIcons::web, QString("Retry"), [] {});
    banner.resize(420, banner.heightForWidth(420));
    banner.show();
    EXPECT_TRUE(banner.actionBeside());
    const int wideHeight = banner.heightForWidth(420);
    // At 150 the action has to move below the message, which makes the banner taller. The edge
    // checked after this is 150 - 4 - 1 because QRect::right() is the last pixel inside the
    // rectangle, one less than left plus width.
    banner.resize(150, banner.heightForWidth(150));
    EXPECT_FALSE(banner.actionBeside());
    EXPECT_GT(banner.heightForWidth(150), wideHeight);
    // Below the message, aligned to the end edge.
    EXPECT_EQ(banner.action()->geometry().right(), 150 - 4 - 1);

    AlertBanner plain("Offline.", FocusIcons::web);
    EXPECT_EQ(plain.action(), nullptr);
    EXPECT_EQ(plain.heightForWidth(400), 20 + 24);  // insets 12 top and bottom
}

TEST(EmptyArtTest, AccessibilityOfEmptyStatesAndNotes) {
    // With neither title nor message the picture is all there is to announce, so it takes a
    // graphic role and a default name. Once there are words, the art has no role, so a screen
    // reader does not announce both.
    EmptyState bare(FocusIcons::history, FocusIcons::close, std::nullopt, std::nullopt);
    EXPECT_EQ(accessibleRoleOf(bare.art()), QAccessible::Graphic);
    EXPECT_EQ(bare.art()->accessibleName(), "Nothing here yet");

    EmptyState titled(FocusIcons::history, std::nullopt, QString("No sessions"),
                      QString("Start one."));
    EXPECT_EQ(accessibleRoleOf(titled.art()), QAccessible::NoRole);  // hidden

    EmptyNote note(FocusIcons::history);
    EXPECT_EQ(note.accessibleName(), "Nothing here yet");
    EmptyNote texted(FocusIcons::history, std::nullopt, QString("No tasks"));
    EXPECT_EQ(texted.accessibleName(), "No tasks");

    // The last argument turns off the state's own scroll area, so scrollArea() is null and callers
    // must check it.
    EmptyState unbounded(FocusIcons::history, std::nullopt, QString("t"), std::nullopt, {}, false);
    EXPECT_EQ(unbounded.scrollArea(), nullptr);
    EXPECT_NE(titled.scrollArea(), nullptr);
}

// An empty state's buttons line up with its centred art and words: one of its own
// width stands in the middle, a widening one takes the whole width.
TEST(EmptyArtTest, ActionsStandInTheMiddle) {
    auto* retry = new SecondaryButton(QString("Try again"), [] {});
    auto* wide = new PrimaryButton(QString("Sign in"), [] {});
    EmptyState state(FocusIcons::web, FocusIcons::close, QString("The presets did not load"),
                     std::nullopt, {retry, wide}, false);
    // heightForWidth returns -1 for a widget without a height that depends on its width, hence the
    // fallback to 400.
    state.resize(400, state.heightForWidth(400) > 0 ? state.heightForWidth(400) : 400);
    state.show();
    // Layout requests are posted as events, so they must be processed before positions are read.
    QCoreApplication::processEvents();
    // Going through global coordinates gives centres that can be compared whichever widget is the
    // direct parent of the art or the button.
    const int middle =
        state.mapFromGlobal(state.art()->mapToGlobal(state.art()->rect().center())).x();
    const int retryMiddle = state.mapFromGlobal(retry->mapToGlobal(retry->rect().center())).x();
    // The content is 400 - 2 * 28 = 344 wide: the retry button must stay narrower than that, and
    // the sign-in button must fill it exactly.
    EXPECT_LT(retry->width(), 400 - 2 * 28);
    EXPECT_NEAR(retryMiddle, middle, 1);
    EXPECT_EQ(wide->width(), 400 - 2 * 28);
}

TEST(EmptyArtTest, SizesAndSharedShapePaths) {
    EmptyArt big(std::nullopt, std::nullopt, 1.0);
    // The scale applies to the base size of 160 by 128: times 0.625 that is 100 by 80.
    EmptyArt small(FocusIcons::timer, FocusIcons::close, 0.625);
    EXPECT_EQ(big.size(), QSize(160, 128));
    EXPECT_EQ(small.size(), QSize(100, 80));
    // grab() paints a widget without showing it, which makes its shapes get parsed. The big one is
    // painted twice so that a repeat parse would raise the count.
    big.grab();
    small.grab();
    big.grab();
    EXPECT_EQ(EmptyArt::parsedShapeCount(), 7);  // distinct path strings of the tables
}

// Leading blanks are skipped and the first character is upper-cased. An emoji takes two UTF-16
// units and must be kept whole, since half a pair is not a character. Markup is plain text here,
// and a name without a visible character gives "?".
TEST(AvatarTest, Initials) {
    const struct {
        const char* name;
        const char* initial;
    } cases[] = {
        {"ada", "A"},
        {"  émile", "É"},
        {"", "?"},
        {"   ", "?"},
        {"\xF0\x9F\x98\x80 Sam", "\xF0\x9F\x98\x80"},
        {"<b>x</b>", "<"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(avatarInitial(QString::fromUtf8(c.name)), QString::fromUtf8(c.initial)) << c.name;
}

TEST(AvatarTest, OnlyHttpsIsLoaded) {
    for (const char* url : {"http://example.com/a.png", "file:///etc/passwd", "javascript:alert(1)",
                            "not a url", "https://"}) {
        ProfileAvatar avatar(QString(url), "Ada", 40);
        EXPECT_EQ(avatar.state(), ProfileAvatar::State::initial) << url;
    }
    ProfileAvatar none(std::nullopt, "Ada", 40);
    EXPECT_EQ(none.state(), ProfileAvatar::State::initial);
    EXPECT_EQ(none.initial(), "A");
}

TEST(AvatarTest, DecodingLimits) {
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    ASSERT_TRUE(decodeAvatar(png, 40).has_value());
    EXPECT_EQ(decodeAvatar(png, 4)->size(), QSize(4, 4));  // scaled down
    EXPECT_FALSE(decodeAvatar("not an image", 40).has_value());
    // The same bytes decoded above, so the byte limit alone causes the refusal. A PNG signature
    // takes 8 bytes by itself, so no complete PNG fits in 10.
    EXPECT_FALSE(decodeAvatar(png, 40, {.maxBytes = 10}).has_value());
    // A picture whose decoded size is beyond the allocation limit is refused.
    QImage huge(6000, 6000, QImage::Format_Mono);
    huge.fill(0);
    QByteArray big;
    QBuffer bigBuffer(&big);
    bigBuffer.open(QIODevice::WriteOnly);
    huge.save(&bigBuffer, "PNG");
    // At 32 bits a pixel, 6000 by 6000 needs 144,000,000 bytes, about 137 MiB, against a limit of
    // 16. The uniform picture compresses to a small file, so the length of the data would not give
    // its size away.
    EXPECT_FALSE(decodeAvatar(big, 0, {.allocationLimitMb = 16}).has_value());
}
