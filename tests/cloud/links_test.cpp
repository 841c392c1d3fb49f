/*
 * Checks how link text becomes an action and how room codes are read from typed or pasted text.
 * Each row of the link table passes through incomingLink, which yields a link or nothing, and then
 * through linkAction, whose kind decides which field of the result is compared. Texts that the
 * first step has to refuse cannot be rows of that table, so a plain test holds them. A second
 * table feeds readRoomCode directly, and the room and group links show the same spelling rules
 * from the outside.
 */
#include "cloud/links.h"

#include "cloud/room_code.h"
#include "cloud/share.h"

#include <gtest/gtest.h>

using namespace quill::cloud;
using Kind = LinkAction::Kind;

namespace {

// Every row must get past incomingLink. Kind::nothing therefore means that the text is an
// acceptable link which asks for no action, not that it was refused. Such rows leave value at its
// default, which the test does not read.
struct LinkCase {
    const char* name;
    const char* link;
    Kind kind;
    // The route's location as text (encoded), the preset id or the words.
    const char* value = "";
};

class Links : public testing::TestWithParam<LinkCase> {};

TEST_P(Links, OpenWhatTheirFormAsks) {
    const LinkCase& c = GetParam();
    const auto link = incomingLink(QString::fromUtf8(c.link));
    // Ends the case here when there is no link, because the next line dereferences the optional.
    ASSERT_TRUE(link.has_value()) << c.link;
    const LinkAction action = linkAction(*link);
    EXPECT_EQ(action.kind, c.kind);
    // Chooses by the expected kind, not the actual one. A wrong kind has already been reported by
    // then, and the field comparison still runs, so a failing row shows both differences.
    switch (c.kind) {
        case Kind::route:
            EXPECT_EQ(action.location.toString(), QString::fromUtf8(c.value));
            break;
        case Kind::startPreset:
            EXPECT_EQ(action.presetId, c.value);
            break;
        case Kind::startNamed:
            EXPECT_EQ(action.words, QString::fromUtf8(c.value));
            break;
        case Kind::nothing:
            break;
    }
}

// Neighbouring rows mark the edges of a rule. The two longest published slugs differ by one
// letter, and the longer one opens nothing. A fragment is treated as one piece: "a/b?c" becomes
// "/p/a%2Fb%3Fc", so its slash and question mark cannot split the route. A room code is tidied
// first: "abcd-2345" loses its dash, goes to capitals and opens "/room/ABCD2345". The host does
// not matter to a shared preset, as the site.test and elsewhere.test rows give the same route.
const LinkCase kLinks[] = {
    // The program's own scheme.
    {"StartById", "quillmere://start/preset-1", Kind::startPreset, "preset-1"},
    {"StartByName", "quillmere://start?name=Deep%20work", Kind::startNamed, "Deep work"},
    {"StartTwoSegments", "quillmere://start/a/b", Kind::nothing},
    {"StartBlankName", "quillmere://start?name=%20%20", Kind::nothing},
    {"Run", "quillmere://run", Kind::route, "/run"},
    {"FocusSetup", "quillmere://focus-setup", Kind::route, "/setup/focus"},
    {"UnknownHost", "quillmere://settings", Kind::nothing},
    {"AppSchemeWithAWebPath", "quillmere://x/p#abc", Kind::nothing},
    // Shared presets and session starts.
    {"SharedPreset", "https://site.test/p#U0pMSlYCAA", Kind::route, "/p/U0pMSlYCAA"},
    {"SharedPresetAnyHost", "https://elsewhere.test/p#U0pMSlYCAA", Kind::route, "/p/U0pMSlYCAA"},
    {"SharedPresetEmptyFragment", "https://site.test/p#", Kind::nothing},
    {"SharedPresetNoFragment", "https://site.test/p", Kind::nothing},
    {"SharedPresetLongerPath", "https://site.test/p/x#U0pMSlYCAA", Kind::nothing},
    {"SharedPresetFragmentWithSlash", "https://site.test/p#a/b?c", Kind::route, "/p/a%2Fb%3Fc"},
    {"SharedStart", "https://site.test/t#1700000000.U0pMSlYCAA", Kind::route,
     "/t/1700000000.U0pMSlYCAA"},
    {"SharedStartEmptyFragment", "https://site.test/t#", Kind::nothing},
    // Rooms and groups.
    {"Room", "https://site.test/r#ABCD2345", Kind::route, "/room/ABCD2345"},
    {"RoomSmallLettersAndDash", "https://site.test/r#abcd-2345", Kind::route, "/room/ABCD2345"},
    {"RoomSevenLetters", "https://site.test/r#ABCD234", Kind::nothing},
    {"RoomLetterOutsideTheAlphabet", "https://site.test/r#ABCI2345", Kind::nothing},
    {"RoomDigitZero", "https://site.test/r#ABCD2340", Kind::nothing},
    {"RoomEmptyFragment", "https://site.test/r#", Kind::nothing},
    {"Group", "https://site.test/g#wxyz-6789", Kind::route, "/join/WXYZ6789"},
    {"GroupBadCode", "https://site.test/g#WXYZ678O", Kind::nothing},
    // Published presets and creators.
    {"PublishedPreset", "https://site.test/presets/deep-work_2", Kind::route,
     "/published/deep-work_2"},
    {"PublishedPresetTrailingSlash", "https://site.test/presets/deep-work_2/", Kind::route,
     "/published/deep-work_2"},
    {"PublishedPreset80",
     "https://site.test/presets/"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
     Kind::route,
     "/published/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
    {"PublishedPreset81",
     "https://site.test/presets/"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
     Kind::nothing},
    {"PublishedPresetEscapedSlash", "https://site.test/presets/a%2Fb", Kind::nothing},
    {"PublishedPresetDotDot", "https://site.test/presets/../settings", Kind::nothing},
    {"PublishedPresetTwoSlashes", "https://site.test/presets/a//", Kind::nothing},
    {"Creator", "https://site.test/u/ada_l", Kind::route, "/creator/ada_l"},
    {"CreatorCapitalPath", "https://site.test/U/ada", Kind::nothing},
    // Calendar connections and e-mail sign-in.
    {"CalendarBoth", "https://site.test/account/calendar?code=a%2Fb&state=s%201", Kind::route,
     "/settings/calendar?code=a%2Fb&state=s%201"},
    {"CalendarOnlyCode", "https://site.test/account/calendar?code=abc", Kind::route,
     "/settings/calendar"},
    {"SignIn", "https://site.test/signin/verify#token=Ab_9-xY", Kind::route,
     "/signin?token=Ab_9-xY"},
    {"SignInTokenAmongOthers", "https://site.test/signin/verify#a=1&token=tok&b=2", Kind::route,
     "/signin?token=tok"},
    {"SignInWithoutToken", "https://site.test/signin/verify#code=1", Kind::nothing},
    // Anything else.
    {"UnknownPath", "https://site.test/about", Kind::nothing},
    {"PlainHttpOfTheSite", "http://site.test/p#U0pMSlYCAA", Kind::route, "/p/U0pMSlYCAA"},
};

// The row's name becomes part of the test's name, so names must be unique in the table and made of
// letters, digits and underscores, or GoogleTest rejects the suite.
INSTANTIATE_TEST_SUITE_P(Cases, Links, testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IncomingLink, TakesOnlyAbsoluteLinksOfKnownSchemesWithinTheBound) {
    // White space and a line end around the link are dropped before it is read.
    EXPECT_TRUE(incomingLink(QStringLiteral("  quillmere://run\n")).has_value());
    EXPECT_FALSE(incomingLink(QStringLiteral("--at-login")).has_value());
    EXPECT_FALSE(incomingLink(QStringLiteral("/p#abc")).has_value());
    EXPECT_FALSE(incomingLink(QStringLiteral("file:///etc/passwd")).has_value());
    EXPECT_FALSE(incomingLink(QStringLiteral("javascript:alert(1)")).has_value());
    EXPECT_FALSE(incomingLink(QStringLiteral("")).has_value());
    // The prefix adds 20 characters to kMaxLinkText letters, so the text passes the bound whatever
    // the constant is. Apart from its length it has the form of a shared preset link, which leaves
    // the length as the reason to refuse it.
    const QString longLink =
        QStringLiteral("https://site.test/p#") + QString(kMaxLinkText, QLatin1Char('A'));
    EXPECT_FALSE(incomingLink(longLink).has_value());
}

struct CodeCase {
    const char* text;
    std::optional<QString> code;
};

class RoomCodes : public testing::TestWithParam<CodeCase> {};

// Comparing whole optionals lets one assertion cover both outcomes: the tidied code, or no code.
TEST_P(RoomCodes, ReadTheCodeOrNothing) {
    EXPECT_EQ(readRoomCode(QString::fromUtf8(GetParam().text)), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoomCodes,
    testing::Values(CodeCase{"abcd-2345", "ABCD2345"}, CodeCase{"  ABCD 2345 ", "ABCD2345"},
                    CodeCase{"https://site.test/r#abcd2345", "ABCD2345"},
                    CodeCase{"ABCD234", std::nullopt}, CodeCase{"ABCD23450", std::nullopt},
                    CodeCase{"ABCD2340", std::nullopt}, CodeCase{"ABCI2345", std::nullopt},
                    CodeCase{"ABCL2345", std::nullopt}, CodeCase{"x#ABCD2345#", std::nullopt},
                    CodeCase{"", std::nullopt},
                    // Blanks that pasting brings: no-break, thin, ideographic and narrow
                    // no-break spaces, tabs and line ends, and a byte-order mark.
                    CodeCase{"ABCD\u00A02345", "ABCD2345"},
                    CodeCase{"\u2009ab-cd\u30002345", "ABCD2345"},
                    CodeCase{"\uFEFFABCD\u202F2345\t\r\n", "ABCD2345"},
                    CodeCase{"ABCD\u200B2345", std::nullopt}));

}  // namespace
