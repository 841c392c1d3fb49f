/*
 * Drives the screen of a single preset through its actions: copying, editing as text, copying to
 * the clipboard, deleting and opening the editor. A preset is saved first, the screen is opened on
 * its id, and the results are read from the database, from the preset's entry or from the log of
 * navigation calls. Pages the screen would open are played by pageResult, which the fixture copies
 * into the navigation when open() builds it, so it has to be set before. Actions are coroutines: a
 * test either waits for them or, where they ask a question, answers before waiting.
 */
#include "features/presets/preset_screen.h"

#include "engine/text.h"
#include "features/common/draft.h"
#include "features/common/shared_views.h"
#include "l10n/l10n.h"
#include "presets_fixture.h"
#include "ui/buttons.h"
#include "ui/rows.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace quill;
using features::presets::MoreRow;
using features::presets::PresetScreen;

namespace {

// The focus length is the parameter "len", whose default is 40 minutes.
constexpr const char* kWithParams =
    R"({"format":"seq/1","name":"Ask","params":[{"key":"len","label":"Length","type":"duration",)"
    R"("default":"PT40M"}],"sequence":[{"kind":"focus","duration":"{len}"},)"
    R"({"kind":"short-break","duration":"PT5M"}]})";

class PresetScreenTest : public PresetScreensTest {
protected:
    // Returns once the preset has been loaded, so callers may dereference preset() straight away.
    // A later change to the row still has to be waited for.
    std::unique_ptr<PresetScreen> open(const std::string& id) {
        auto screen = std::make_unique<PresetScreen>(container(), navigation(), id);
        screen->resize(460, 820);
        screen->show();
        EXPECT_TRUE(spinUntil([&] { return screen->preset().has_value(); }));
        return screen;
    }

    // Prefers the last host in the screen's own window and falls back to the application's host
    // when the window has none.
    static ui::ToastHost* toastHost(QWidget* screen) {
        const auto hosts = screen->window()->findChildren<ui::ToastHost*>();
        return hosts.isEmpty() ? ui::ToastHost::applicationHost() : hosts.back();
    }
};

}  // namespace

TEST(PresetMoreRowsTest, AGroupPresetHasTwoRowsAndAnyOtherFour) {
    // A group's preset offers nothing that would change it: no text editing, no versions and no
    // removal.
    EXPECT_EQ(features::presets::moreRows(true),
              (std::vector<MoreRow>{MoreRow::makeCopy, MoreRow::copyAsText}));
    EXPECT_EQ(features::presets::moreRows(false),
              (std::vector<MoreRow>{MoreRow::editAsText, MoreRow::versions, MoreRow::copyAsText,
                                    MoreRow::remove}));
}

TEST_F(PresetScreenTest, AGroupPresetIsReadOnlyAndItsCopyIsTheUsersOwn) {
    const std::string id = save(kTwoPeriods, "Team sprint");
    {
        // Shared through a group meanwhile.
        const data::PresetRow r = *wait(db->preset(id));
        // Writes the row again under the same id, straight to the database, with a group and a
        // colour added. Name, definition and times are carried over from the row just read.
        wait(db->savePreset(data::PresetsCompanion::insert(
            id, r.name, r.definition, r.createdAt, r.updatedAt,
            {.color = std::string("rose"),
             .groupId = std::optional<std::string>("g1"),
             .groupName = std::optional<std::string>("Study club")})));
    }
    auto screen = open(id);
    // Waits until the screen's preset carries the group, because the actions and the rows of
    // "More" depend on it.
    ASSERT_TRUE(spinUntil([&] { return screen->preset()->groupId().has_value(); }));
    const auto texts = l10n::current();
    // Only "More": no edit, and no schedule or share sheet is bound here.
    ASSERT_EQ(screen->actions().size(), 1);
    EXPECT_EQ(screen->actions()[0]->accessibleName(), texts->presetMore());

    QWidget* sheet = screen->openMore();
    ASSERT_NE(sheet, nullptr);
    featuretest::settle();
    // Matches the two rows that moreRows(true) lists.
    EXPECT_EQ(screen->window()->findChildren<ui::NavRow*>().size(), 2);

    wait(screen->makeCopy());
    ASSERT_EQ(visits().size(), 1);
    const QString pushed = visits().back();
    ASSERT_TRUE(pushed.startsWith("push /preset/"));
    // "push /preset/" is 13 characters long, so what follows is the id of the copy.
    const std::string copyId = pushed.mid(13).toStdString();
    EXPECT_NE(copyId, id);
    const data::PresetRow copy = *wait(db->preset(copyId));
    EXPECT_EQ(copy.name, "Team sprint");
    EXPECT_EQ(copy.color, "rose");
    // The copy keeps name and colour but belongs to no group and has no source.
    EXPECT_FALSE(copy.groupId);
    EXPECT_FALSE(copy.source);
    EXPECT_TRUE(wait(db->preset(id))->groupId);  // the group's version stays
}

TEST_F(PresetScreenTest, EditAsTextSavesTheReturnedDraftOverThePreset) {
    const std::string id = save(kTwoPeriods, "Deep work", {.color = "sea", .icon = "book"});
    // Plays the text page: it takes the draft it was opened with and closes with a changed one.
    pageResult = [](const std::any& extra) -> std::any {
        const auto* draft = std::any_cast<features::common::Draft>(&extra);
        // The pointer form of any_cast gives null for another type; the empty result then means
        // that the page returned nothing.
        if (!draft) return {};
        Json doc = draft->definition();
        // Only the sequence is replaced, so the rest of the document goes back as it came.
        doc["sequence"] = engine::parseText("focus 50m, break 10m");
        return draft->copyWith({.name = "Deeper work", .definition = makeJson(doc)});
    };
    auto screen = open(id);
    wait(screen->editAsText());
    EXPECT_EQ(visits(), QStringList({"push /text"}));
    const auto* sent = std::any_cast<features::common::Draft>(&extras().at(0));
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->id(), std::optional<std::string>(id));
    // The save ends in the store, and the entry follows it later, hence the wait before reading
    // it.
    ASSERT_TRUE(waitForPreset(id, [](const auto& p) { return p && p->name() == "Deeper work"; }));
    const auto preset = stored(id);
    // The page changed neither colour nor icon, so saving over the preset must keep both.
    EXPECT_EQ(preset->color(), "sea");
    EXPECT_EQ(preset->icon(), "book");
    ASSERT_TRUE(preset->timeline());
    // 50 and 10 minutes make 3600 seconds.
    EXPECT_EQ(preset->timeline()->total, 3600);
}

TEST_F(PresetScreenTest, LeavingTextModeWithoutAResultSavesNothing) {
    const std::string id = save(kTwoPeriods, "Deep work");
    // An empty value is what the screen gets when the page is left without a result.
    pageResult = [](const std::any&) { return std::any(); };
    const int64_t before = wait(db->preset(id))->updatedAt;
    auto screen = open(id);
    // Moves the clock on, so that an unwanted save would carry a later updatedAt. With the clock
    // standing still it could go unnoticed.
    now += 60;
    wait(screen->editAsText());
    featuretest::settle();
    EXPECT_EQ(wait(db->preset(id))->updatedAt, before);
}

TEST_F(PresetScreenTest, CopyAsTextCopiesTheDefaultsAndSaysCopied) {
    const std::string id = save(kWithParams, "Ask");
    auto screen = open(id);
    QWidget* sheet = screen->openMore();
    ASSERT_NE(sheet, nullptr);
    wait(screen->copyAsText());
    const QString copied = QGuiApplication::clipboard()->text();
    // The expected text is made from the raw document with its parameter still in place, so the
    // default has to be filled in on both sides.
    EXPECT_EQ(copied, QString::fromStdString(engine::sequenceText(Json::parse(kWithParams))));
    EXPECT_TRUE(copied.contains("40")) << copied.toStdString();
    EXPECT_FALSE(copied.contains("{len}"));
    ui::ToastHost* host = toastHost(screen.get());
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(host->current());
    EXPECT_EQ(host->current()->message, l10n::current()->presetCopied());
    EXPECT_FALSE(host->current()->error);
}

TEST_F(PresetScreenTest, DeleteAsksFirstAndKeepItChangesNothing) {
    const std::string id = save(kTwoPeriods, "Deep work");
    auto screen = open(id);
    const auto texts = l10n::current();

    // Started but not awaited: the coroutine stops at its question, and waiting here would never
    // end. The button is tapped first, then the rest is awaited.
    auto kept = screen->remove();
    featuretest::settle();
    ui::QuietButton* keep = nullptr;
    // Hidden buttons are passed over, so only the question now on show can be answered.
    for (auto* b : screen->window()->findChildren<ui::QuietButton*>())
        if (b->isVisible() && b->accessibleName() == texts->commonKeepIt()) keep = b;
    ASSERT_NE(keep, nullptr);
    keep->activate();
    wait(std::move(kept));
    featuretest::settle();
    EXPECT_TRUE(stored(id).has_value());
    // Keeping the preset must not leave the screen either.
    EXPECT_TRUE(visits().isEmpty());

    auto removed = screen->remove();
    featuretest::settle();
    ui::PrimaryButton* confirm = nullptr;
    for (auto* b : screen->window()->findChildren<ui::PrimaryButton*>())
        if (b->isVisible() && b->label() == texts->commonDelete()) confirm = b;
    ASSERT_NE(confirm, nullptr);
    confirm->activate();
    wait(std::move(removed));
    // The log holds just this one step, as the first round added none.
    EXPECT_EQ(visits(), QStringList({"pop"}));
    ASSERT_TRUE(waitForPreset(id, [](const auto& p) { return !p.has_value(); }));
    EXPECT_TRUE(wait(db->preset(id))->deletedAt.has_value());  // a soft delete
    EXPECT_FALSE(screen->preset().has_value());                // the empty frame
}

TEST_F(PresetScreenTest, AnUnreadablePresetCannotStartButCanBeRepaired) {
    const std::string id = save(kTwoPeriods, "Broken");
    {
        const data::PresetRow r = *wait(db->preset(id));
        // The preset is saved in readable form and its definition is then replaced directly in the
        // database, past the actions.
        wait(db->savePreset(
            data::PresetsCompanion::insert(id, r.name, kUnreadable, r.createdAt, r.updatedAt)));
    }
    auto screen = open(id);
    // The preset is still there, but without a timeline; that is what tells it from one not found.
    ASSERT_TRUE(spinUntil([&] { return !screen->preset()->timeline().has_value(); }));
    ASSERT_NE(screen->startButton(), nullptr);
    EXPECT_FALSE(screen->startButton()->isTapEnabled());
    // A dash stands where the total length would be.
    EXPECT_EQ(screen->startButton()->label(), l10n::current()->presetStartTotal("–"));
    EXPECT_EQ(screen->actions().size(), 2);  // edit and more
    // The first action opens the editor, which stays within reach although starting is disabled.
    static_cast<ui::Pressable*>(screen->actions()[0])->activate();
    EXPECT_EQ(visits(), QStringList({"push /edit"}));
}

TEST_F(PresetScreenTest, AFailingSaveShowsAnErrorAndLeavesTheScreen) {
    const std::string id = save(kTwoPeriods, "Deep work");
    pageResult = [](const std::any& extra) -> std::any {
        const auto* draft = std::any_cast<features::common::Draft>(&extra);
        // A document that is not an object cannot take its name.
        return draft->copyWith({.definition = makeJson(Json::array({1, 2}))});
    };
    auto screen = open(id);
    screen->openMore();
    featuretest::settle();
    // Goes through the row and not through editAsText(), so the failure has to be handled by the
    // screen itself and not by a waiting caller. The name is matched by its start, since more text
    // may follow.
    for (auto* row : screen->window()->findChildren<ui::NavRow*>())
        if (row->accessibleName().startsWith(l10n::current()->presetEditAsText())) row->activate();
    ASSERT_EQ(visits(), QStringList({"push /text"}));
    // Nothing here can be awaited, as the row started the work; the error toast is the sign that
    // it ended.
    ASSERT_TRUE(spinUntil([&] {
        ui::ToastHost* host = toastHost(screen.get());
        return host && host->current() && host->current()->error;
    }));
    EXPECT_EQ(toastHost(screen.get())->current()->message, l10n::current()->commonSomethingWrong());
    // The failed save must leave name and timeline as they were, with the screen still showing the
    // preset.
    EXPECT_EQ(stored(id)->name(), "Deep work");
    EXPECT_TRUE(stored(id)->timeline().has_value());
    EXPECT_TRUE(screen->preset().has_value());
}

TEST_F(PresetScreenTest, ShowsOneRowPerScheduleOfThisPreset) {
    const std::string id = save(kTwoPeriods, "Deep work");
    const std::string other = save(kTwoPeriods, "Other");
    // Two schedules belong to this preset and the third to another one, so the right count is two
    // and not three.
    wait(db->saveSchedule(data::SchedulesCompanion::insert("s1", id, 0b0011111, 9 * 60, 0, 0)));
    wait(db->saveSchedule(data::SchedulesCompanion::insert("s2", id, 0b1100000, 10 * 60, 0, 0)));
    wait(db->saveSchedule(data::SchedulesCompanion::insert("s3", other, 0b1111111, 8 * 60, 0, 0)));
    auto screen = open(id);
    // Schedules can arrive after the preset that open() waits for, so the count is polled.
    ASSERT_TRUE(spinUntil([&] { return screen->scheduleRows() == 2; }));
}
