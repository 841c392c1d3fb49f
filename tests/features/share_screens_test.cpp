/*
 * Follows a preset through sharing: a sequence document is encoded into a payload, which the
 * shared preset page decodes to show, add or edit, and which the paste helper turns into a
 * location. Nothing really navigates; the fixture records visits and their extras, and the tests
 * read those. The share sheet goes the other way, making a link from a preset, copying it to the
 * clipboard and renewing it when the stored preset changes. The last test switches languages under
 * the open pages.
 */
#include "features/account/share_sheet.h"
#include "features/account/shared_preset_screen.h"

#include "cloud/account.h"
#include "cloud/share.h"
#include "cloud/versions.h"
#include "engine/text.h"
#include "features/common/draft.h"
#include "features/presets/preset_screen.h"
#include "l10n/l10n.h"
#include "presets_fixture.h"
#include "screen_checks.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "ui/rows.h"
#include "ui/share_qr.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace quill;
using features::account::SharedPresetScreen;
using features::account::ShareSheet;

namespace {

// Four rounds of 25 + 5 minutes make 120 minutes, which is where the "2 h" and "×4" expected below
// come from.
constexpr const char* kRounds =
    R"({"format":"seq/1","name":"Four rounds","sequence":[{"repeat":4,"body":[)"
    R"({"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]}]})";
// Valid JSON that encodes without trouble but has no sequence, so it gets past decoding and is
// refused for its content.
constexpr const char* kNoSequence = R"({"format":"seq/1","name":"Empty"})";

// The payload is made when asked for, so expectations follow the encoder instead of a fixed
// string.
QString payloadOf(const char* document) {
    return cloud::encodeShare(Json::parse(document));
}

// The texts of the facts a widget shows ("Total 30m", ...).
QStringList factsIn(QWidget* root) {
    // A fact's accessible name joins its label and value with a space, so one string checks both.
    // findChildren ignores visibility, so hidden facts would be listed as well.
    QStringList out;
    for (auto* fact : root->findChildren<ui::Fact*>()) out.push_back(fact->accessibleName());
    return out;
}

// Compares a label's whole text, not a part of it, and counts hidden labels too.
bool showsText(QWidget* root, const QString& text) {
    for (auto* label : root->findChildren<ui::KitLabel*>())
        if (label->text() == text) return true;
    return false;
}

class SharingTest : public PresetScreensTest {};

class SharedPresetTest : public SharingTest {
protected:
    // The caller owns the page, so it is destroyed at the end of the test body, before the fixture
    // is torn down.
    std::unique_ptr<SharedPresetScreen> open(const QString& code) {
        auto screen = std::make_unique<SharedPresetScreen>(container(), navigation(), code);
        screen->resize(460, 820);
        screen->show();
        return screen;
    }
};

}  // namespace

TEST_F(SharedPresetTest, ShowsTheSharedPresetWithItsFacts) {
    const auto texts = l10n::current();
    auto screen = open(payloadOf(kRounds));
    ASSERT_TRUE(screen->opened());
    EXPECT_EQ(screen->name(), "Four rounds");
    EXPECT_TRUE(showsText(screen.get(), texts->accountSharedWithYou()));
    EXPECT_TRUE(showsText(screen.get(), QStringLiteral("Four rounds")));
    // The whole list is compared, so an extra fact or a changed order fails too.
    EXPECT_EQ(factsIn(screen.get()),
              (QStringList{texts->accountFactTotal() + " 2 h", texts->recapRoundsLabel() + " ×4"}));
}

TEST_F(SharedPresetTest, OneRoundShowsNoRoundsFactAndANamelessPresetIsCalledShared) {
    Json document = Json::parse(kTwoPeriods);
    document.erase("name");
    auto screen = open(cloud::encodeShare(document));
    ASSERT_TRUE(screen->opened());
    // name() itself gives the translated fallback, so the page never has to deal with an empty
    // name here.
    EXPECT_EQ(QString::fromStdString(screen->name()), l10n::current()->accountSharedPreset());
    EXPECT_EQ(factsIn(screen.get()).size(), 1);
}

// The code is a function so that the payload is encoded inside the running test and not while
// gtest collects the parameters.
struct BadCode {
    const char* name;
    std::function<QString()> code;
};

class SharedPresetBadLink : public SharedPresetTest, public testing::WithParamInterface<BadCode> {};

TEST_P(SharedPresetBadLink, ShowsOnlyTheBadLinkState) {
    auto screen = open(GetParam().code());
    EXPECT_FALSE(screen->opened());
    EXPECT_EQ(screen->findChildren<ui::EmptyState*>().size(), 1);
    // Both kinds of button must be missing from the widget tree altogether; a hidden one would
    // fail this as well.
    EXPECT_TRUE(screen->findChildren<ui::PrimaryButton*>().isEmpty());
    EXPECT_TRUE(screen->findChildren<ui::SecondaryButton*>().isEmpty());
    // Nothing can be added or started from it.
    wait(screen->addToPresets());
    // addToPresets() can still be called and waited for after a bad code. It must finish without
    // going anywhere.
    EXPECT_TRUE(visits().isEmpty());
}

// The cases fail at different points: a payload cut to 20 characters, characters outside the
// base64 alphabet, two documents that encode but can't be used, and a null string.
INSTANTIATE_TEST_SUITE_P(
    Cases, SharedPresetBadLink,
    testing::Values(BadCode{"CutShort", [] { return payloadOf(kRounds).left(20); }},
                    BadCode{"NotBase64", [] { return QStringLiteral("%%%"); }},
                    BadCode{"RefusedByTheEngine", [] { return payloadOf(kNoSequence); }},
                    BadCode{"UnreadablePeriod", [] { return payloadOf(kUnreadable); }},
                    BadCode{"Empty", [] { return QString(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SharedPresetTest, AddingSavesTheDocumentAndOpensTheNewPreset) {
    auto screen = open(payloadOf(kRounds));
    wait(screen->addToPresets());
    ASSERT_EQ(visits().size(), 2);
    // The app first goes to the focus page and then pushes the preset on top of it; the order of
    // the two visits is part of the check.
    EXPECT_EQ(visits()[0], QStringLiteral("go /focus"));
    ASSERT_TRUE(visits()[1].startsWith(QStringLiteral("push /preset/")));
    // "push /preset/" is 13 characters long, 5 for "push " and 8 for "/preset/", so the rest of
    // the visit is the new id.
    const std::string id = visits()[1].mid(13).toStdString();
    // The saved preset may not be visible in the state straight away, so stored() is read only
    // after this wait.
    ASSERT_TRUE(waitForPreset(id, [](const auto& p) { return p.has_value(); }));
    const std::optional<state::StoredPreset> saved = stored(id);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->name(), "Four rounds");
    // Saving gives the periods their ids; the rest is the shared document.
    EXPECT_TRUE(cloud::sameDefinition(saved->definition(), Json::parse(kRounds)));
}

TEST_F(SharedPresetTest, ChangingFirstOpensTheEditorOnANewDraft) {
    auto screen = open(payloadOf(kRounds));
    screen->changeThenSave();
    ASSERT_EQ(visits(), QStringList{QStringLiteral("push /edit")});
    // The draft travels as the extra of the "/edit" visit. any_cast throws if that extra holds
    // another type.
    const auto& draft = std::any_cast<const features::common::Draft&>(extras().at(0));
    EXPECT_FALSE(draft.id().has_value());
    EXPECT_EQ(draft.name(), "Four rounds");
    // Plain equality works here because nothing has been saved, so the periods have not been given
    // ids.
    EXPECT_EQ(draft.definition(), Json::parse(kRounds));
    EXPECT_EQ(draft.color(), "lamp");
    EXPECT_EQ(draft.icon(), "none");
}

// From a link only the part after "#" is kept, and a bare payload loses the spaces and newline
// around it. Other text, such as "hello", gives no location rather than a broken one, and so does
// a null string.
TEST(PastedLocation, AWholeLinkAndItsPayloadOpenTheSameScreen) {
    const QString payload = payloadOf(kRounds);
    const auto expected = QStringLiteral("/p/") + payload;
    EXPECT_EQ(features::account::pastedLocation("https://site.test/p#" + payload), expected);
    EXPECT_EQ(features::account::pastedLocation("  " + payload + "\n"), expected);
    EXPECT_EQ(features::account::pastedLocation(QStringLiteral("hello")), std::nullopt);
    EXPECT_EQ(features::account::pastedLocation(QString()), std::nullopt);
}

TEST_F(SharedPresetTest, PastingSomethingElseSaysSoAndOpensNothing) {
    QWidget page;
    page.resize(460, 820);
    // The host has to exist on the page before pasteLink() runs, since the message is read from
    // it.
    ui::ToastHost host(&page);
    page.show();
    QGuiApplication::clipboard()->setText(QStringLiteral("not a link"));
    features::account::pasteLink(&page, *l10n::current(), navigation());
    EXPECT_TRUE(visits().isEmpty());
    ASSERT_TRUE(host.current().has_value());
    EXPECT_EQ(host.current()->message, l10n::current()->accountCopyLinkFirst());

    // The clipboard belongs to the whole process, so each step sets its own text before pasting.
    QGuiApplication::clipboard()->setText("https://site.test/p#" + payloadOf(kRounds));
    features::account::pasteLink(&page, *l10n::current(), navigation());
    // One entry in total also confirms that the refused paste left no visit behind.
    EXPECT_EQ(visits(), QStringList{"push /p/" + payloadOf(kRounds)});
}

class ShareSheetTest : public SharingTest {};

TEST_F(ShareSheetTest, OffersTheLinkOfTheStoredPresetAndFollowsItsChanges) {
    const std::string id = save(kTwoPeriods, "Deep work");
    ASSERT_TRUE(waitForPreset(id, [](const auto& p) { return p.has_value(); }));
    const std::optional<state::StoredPreset> saved = stored(id);
    ASSERT_TRUE(saved.has_value());
    // A copy of the first version. It stays as it was when the store changes, so a new link can't
    // come from this object.
    const state::StoredPreset preset = *saved;
    ShareSheet sheet(container(), preset, {});
    EXPECT_EQ(sheet.link(), cloud::shareLink(preset.definition()));
    EXPECT_EQ(sheet.findChild<ui::ShareQr*>()->link(), sheet.link());
    EXPECT_TRUE(showsText(&sheet, l10n::current()->accountSignInToPublish()));

    // Saving under the same id replaces the preset the sheet is showing instead of adding another.
    save(kRounds, "Four rounds", {.id = id});
    // The link is decoded on each turn, so the wait ends only once the sheet has encoded the new
    // definition.
    ASSERT_TRUE(spinUntil(
        [&] { return cloud::presetFromLink(sheet.link())->at("name") == "Four rounds"; }));
    // One image is shown: the one it replaced is hidden (and deleted later).
    int shown = 0;
    for (auto* qr : sheet.findChildren<ui::ShareQr*>()) {
        // The sheet itself is never shown in this test, so isVisible() would be false for every
        // image. isVisibleTo() asks whether the image would appear if the sheet did.
        if (!qr->isVisibleTo(&sheet)) continue;
        ++shown;
        EXPECT_EQ(qr->link(), sheet.link());
    }
    EXPECT_EQ(shown, 1);
}

TEST_F(ShareSheetTest, TheCopyButtonsFillTheClipboardAndCloseTheSheet) {
    const state::StoredPreset preset = featuretest::preset(kRounds);
    QWidget page;
    page.resize(460, 820);
    page.show();
    QWidget* shown = features::account::showShareSheet(&page, container(), preset);
    ASSERT_NE(shown, nullptr);
    // showShareSheet() returns the widget around the sheet, so the sheet is searched for inside
    // it.
    auto* sheet = shown->findChild<ShareSheet*>();
    ASSERT_NE(sheet, nullptr);
    sheet->copyLink();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), cloud::shareLink(Json::parse(kRounds)));
    // Closing needs the event loop to run, so the page is asked about its sheet only after
    // settling.
    featuretest::settle();
    EXPECT_FALSE(ui::sheetOpenOver(&page));

    // Copying closed the first sheet, so the second button needs a new one.
    shown = features::account::showShareSheet(&page, container(), preset);
    shown->findChild<ShareSheet*>()->copyAsText();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromStdString(engine::sequenceText(Json::parse(kRounds))));
}

// A long link fills its lines: none ends right after a "/", where the line breaker
// would otherwise leave "/" alone on the first line of a link without a site.
TEST_F(ShareSheetTest, TheLinkFillsItsLinesInsteadOfBreakingAfterASlash) {
    QWidget page;
    page.resize(460, 820);
    page.show();
    QWidget* shown =
        features::account::showShareSheet(&page, container(), featuretest::preset(kRounds));
    ASSERT_NE(shown, nullptr);
    auto* sheet = shown->findChild<ShareSheet*>();
    ASSERT_NE(sheet, nullptr);
    featuretest::settle();
    ui::KitLabel* linkText = nullptr;
    for (auto* label : sheet->findChildren<ui::KitLabel*>()) {
        // The label's text can hold word joiners (U+2060), which are invisible and keep a line
        // from breaking at that spot. They are taken out before comparing, as the real link has
        // none.
        if (QString(label->text()).remove(QChar(0x2060)) == sheet->link()) linkText = label;
    }
    ASSERT_NE(linkText, nullptr);
    ASSERT_GT(linkText->width(), 0);
    // Lays the label's text out again with the caption font and the label's own width, to learn
    // where each line ends. The joiners stay in, because they decide the breaks.
    QTextLayout layout(linkText->text(), theme::FocusType::caption().font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    // createLine() returns an invalid line once the text is used up. The width must be set before
    // a line's length is read, as it decides how much text fits.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(linkText->width());
        lines << linkText->text().mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // With a single line the loop below would check nothing.
    ASSERT_GT(lines.size(), 1);
    // The last line is left out because it ends where the link ends, not at a break. Joiners are
    // removed first, or one following a slash would hide it from endsWith().
    for (int i = 0; i + 1 < lines.size(); ++i)
        EXPECT_FALSE(QString(lines[i]).remove(QChar(0x2060)).endsWith(QLatin1Char('/'))) << i;
}

TEST_F(ShareSheetTest, SignedInItShowsThePublishRowInsteadOfTheSignInCaption) {
    // An account with nothing but an id is enough to count as signed in.
    extraOverrides.push_back(cloud::initialAccountProvider.overrideWithValue(
        std::optional<cloud::Account>(cloud::Account{.id = "u1"})));
    int rows = 0;
    extraOverrides.push_back(features::account::publishRowProvider.overrideWithValue(
        features::account::PublishRowFactory(
            [&rows](platform::ProviderContainer&, const state::StoredPreset&) -> QWidget* {
                ++rows;
                return new QWidget();
            })));
    ShareSheet sheet(container(), featuretest::preset(kRounds), {});
    EXPECT_FALSE(showsText(&sheet, l10n::current()->accountSignInToPublish()));
    // The factory has run exactly once, so the sheet asked for one publish row.
    EXPECT_EQ(rows, 1);
}

// The shared preset page (a good link and a bad one) and the share sheet take a new
// language from the texts they watch, with nothing of the old one left.
TEST_F(SharedPresetTest, ThePagesAndTheSheetFollowALanguageChange) {
    using Texts = l10n::AppLocalizations;
    const state::StoredPreset preset = featuretest::preset(kRounds);
    // Each case opens a page and names one text that page must show in whatever catalogue it is
    // given.
    const struct {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> open;
        std::function<QString(const Texts&)> shown;
    } cases[] = {
        {"shared preset", [&]() -> std::unique_ptr<QWidget> { return open(payloadOf(kRounds)); },
         [](const Texts& t) { return t.accountSharedWithYou(); }},
        {"bad link", [&]() -> std::unique_ptr<QWidget> { return open(QStringLiteral("0.abc")); },
         [](const Texts& t) { return t.togetherBadLink(); }},
        {"share sheet",
         [&]() -> std::unique_ptr<QWidget> {
             auto sheet = std::make_unique<ShareSheet>(container(), preset, ui::SheetHandle{});
             sheet->resize(460, 820);
             // The qualified call picks QWidget's own show(), whatever ShareSheet declares under
             // that name.
             sheet->QWidget::show();
             return sheet;
         },
         [](const Texts& t) { return t.accountScanOrSend(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left the language at "yo", so each one starts again from English before
        // its page is built.
        platform::waitTask(featuretest::changeLanguage(container(), "en"));
        const std::unique_ptr<QWidget> page = c.open();
        featuretest::settle();
        const featuretest::Retexted yo =
            featuretest::changeLanguageAndLook(container(), page.get(), "yo");
        EXPECT_TRUE(yo.stale.isEmpty()) << yo.stale.join(" | ").toStdString();
        // An empty list of stale texts would also fit a blank page, so the new text has to be
        // found as well.
        EXPECT_TRUE(yo.shown.contains(c.shown(*yo.texts)));
    }
}
