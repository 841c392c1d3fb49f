/*
 * Drives the exam sheet, exam list, topic, plan and plan card widgets, checking both what they
 * show and what ends up stored. A typical test fixes the clock with setNow, fills the store
 * through the notifier, builds a widget on the shared container and acts on it by taps, keys or
 * direct calls. Saves finish in the event loop, so tests spin until stored() shows the change,
 * then settle before looking widgets up again. Navigation and usage counts land in logs held by
 * the fixture. The swatch, grid and day name tests pass their data in directly and need no
 * fixture.
 */
#include "features/common/pickers.h"
#include "features/exams/exam_plan_screen.h"
#include "features/exams/exams_screen.h"
#include "features/plan/schedule_screen.h"

#include "exams/exam_plan_notifier.h"
#include "features_support.h"
#include "key_checks.h"
#include "l10n/l10n.h"
#include "prayer/prayer_notifier.h"
#include "run/followers.h"
#include "screen_checks.h"
#include "state/store_fixture.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "util/format.h"
#include "util/zone_guard.h"

#include <QApplication>

#include <algorithm>

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::features::exams;
namespace qe = quill::exams;

namespace {

// Gives the texts of whatever language is current, so expectations built from it follow the
// screens' own wording. Some tests still compare English literals such as "45 min", so they need
// English to be current.
const l10n::AppLocalizations& en() {
    return *l10n::current();
}

// Stands in for the real usage counter and keeps what it is told in memory. The using line keeps
// the base class's other record overloads visible, which the override below would otherwise hide.
class CountingUsage final : public run::UsageCounts {
public:
    using run::UsageCounts::record;
    // Joins name and detail with a bar, so "feature_used" with "exams" is kept as
    // "feature_used|exams". A missing detail leaves nothing after the bar, the same as an empty
    // one.
    QCoro::Task<> record(std::string name, std::optional<std::string> detail) override {
        names.push_back(name + "|" + detail.value_or(""));
        co_return;
    }
    std::vector<std::string> names;
};

// Holds the navigation calls in the order they were made. It is shared by pointer, so the
// callbacks given to a screen and the test see the same list.
struct NavLog {
    std::vector<std::string> calls;
};

class ExamFixture : public StoreFixture {
protected:
    // The members are already built when this body runs, so usage exists. The override hands the
    // container the same object under its base type, which is why the test can read usage->names
    // after a screen has recorded something.
    ExamFixture() {
        extraOverrides.push_back(
            run::usageCountsProvider.overrideWithValue(std::shared_ptr<run::UsageCounts>(usage)));
    }
    // Lets leftover work run out while the logs and the store are still there. A store read
    // followed by settle gives work queued by one round a chance to finish in the next. The catch
    // is needed because an exception leaving a destructor would end the whole test program.
    ~ExamFixture() override {
        for (int round = 0; round < 4; ++round) {
            try {
                wait(db->readSettings());
            } catch (...) {
            }
            featuretest::settle();
        }
    }
    // The fixture's clock counts seconds since the epoch as a double, while Qt gives whole
    // milliseconds; dividing by 1000.0 rather than 1000 keeps the fraction.
    void setNow(const QDateTime& at) { now = static_cast<double>(at.toMSecsSinceEpoch()) / 1000.0; }
    qe::ExamPlanNotifier& notifier() { return container().read(qe::examPlanProvider.notifier()); }
    // Waits for the plan to load and returns a copy of it. The copy does not follow later changes,
    // so call this again after each one. The check is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    qe::ExamPlanState stored() {
        EXPECT_TRUE(spinUntil([&] { return container().read(qe::examPlanProvider).hasValue(); }));
        return container().read(qe::examPlanProvider).value();
    }
    // Loads the state before saving, then waits for the save. Going through the notifier instead
    // of writing to the database means the provider already knows the exam when a screen is built
    // afterwards.
    void addExam(const std::string& id, const std::string& subject, QDate date,
                 std::vector<qe::Topic> topics = {}) {
        stored();
        wait(notifier().saveExam({id, subject, date, std::move(topics)}));
    }
    // Builds callbacks that only write to the log. The prefix tells the two kinds apart: opening
    // the plan from the card is logged as "push:/exams/plan", going to the plan tab as "go:/plan".
    // The lambdas hold their own share of the log.
    features::common::Navigation navigation() {
        auto log = nav;
        features::common::Navigation n;
        n.go = [log](const QString& l) { log->calls.push_back("go:" + l.toStdString()); };
        n.push = [log](const QString& l) { log->calls.push_back("push:" + l.toStdString()); };
        return n;
    }
    // Builds a screen of the given type, shows it and waits until the plan has loaded and the
    // redraws have run, so the caller finds the final widgets and not a loading state. The screen
    // has no parent; the returned pointer owns it.
    template <class W>
    std::unique_ptr<W> make() {
        auto screen = std::make_unique<W>(container(), navigation());
        screen->resize(460, 900);
        screen->show();
        stored();
        featuretest::settle();
        return screen;
    }
    // Searches from the window rather than from root, because a sheet opened over a screen need
    // not be a child of that screen. The text must match exactly, and hidden labels count too.
    static bool hasLabel(QWidget* root, const QString& text) {
        const auto labels = root->window()->findChildren<ui::KitLabel*>();
        return std::any_of(labels.begin(), labels.end(),
                           [&](ui::KitLabel* l) { return l->text() == text; });
    }

    // Fixes the local time zone, so the times made by local() mean the same instant on each
    // machine. Being the first member declared here, it is destroyed after the others.
    ZoneGuard zone{"Europe/Berlin"};
    featuretest::InstantKit instant;
    std::shared_ptr<CountingUsage> usage = std::make_shared<CountingUsage>();
    std::shared_ptr<NavLog> nav = std::make_shared<NavLog>();
};

// Makes a time in the zone that is current at the call, 9:30 in the morning unless told otherwise.
// Call it while a ZoneGuard is in force.
QDateTime local(int y, int m, int d, int h = 9, int min = 30) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

}  // namespace

// Nine exams are one more than the swatches, so e8 at index 8 wraps round to the swatch of index
// 0. An id that is not in the list falls back to that first swatch as well.
TEST(ExamSwatch, FollowsTheListPositionRoundTheEightSwatches) {
    std::vector<qe::Exam> exams;
    for (int i = 0; i < 9; ++i)
        exams.push_back({"e" + std::to_string(i), "S", QDate(2027, 1, 1 + i), {}});
    struct Case {
        std::string id;
        std::string swatch;
    } cases[] = {
        {"e0", "lamp"}, {"e1", "clay"}, {"e7", "stone"}, {"e8", "lamp"}, {"missing", "lamp"}};
    for (const auto& c : cases) EXPECT_EQ(examSwatch(exams, c.id), c.swatch) << c.id;
}

// Goes through the sheet twice, first without an exam and then with a stored one. Both saves trim
// the subject, but only the first makes a new id and adds to the usage count.
TEST_F(ExamFixture, TheSheetNeedsASubjectAndSavesItTrimmedAndCountsOnlyNewExams) {
    setNow(local(2026, 12, 14));
    stored();
    struct Case {
        QString typed;
        bool enabled;
    } cases[] = {{"", false}, {"    ", false}, {"  Maths  ", true}};
    // Set by the sheet's callback, which is how the test learns that the asynchronous save has
    // finished.
    bool closed = false;
    ExamSheet sheet(container(), std::nullopt, local(2026, 12, 14), [&] { closed = true; });
    EXPECT_EQ(sheet.date(), QDate(2026, 12, 28)) << "a new exam starts 14 days ahead";
    for (const auto& c : cases) {
        // The button follows the trimmed text: four spaces leave it disabled just as an empty
        // field does. The last case stays in the field and is what gets saved below.
        sheet.setSubject(c.typed);
        EXPECT_EQ(sheet.saveButton()->isTapEnabled(), c.enabled) << c.typed.toStdString();
    }
    sheet.save();
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    auto state = stored();
    ASSERT_EQ(state.exams.size(), 1u);
    EXPECT_EQ(state.exams[0].subject, "Maths");
    EXPECT_EQ(state.exams[0].date, QDate(2026, 12, 28));
    // The sheet was given no exam, so this id can only have been made while saving.
    EXPECT_EQ(state.exams[0].id.size(), 36u);
    EXPECT_EQ(usage->names, std::vector<std::string>{"feature_used|exams"});

    // Changing it keeps the id and the topics and counts nothing.
    qe::Exam existing =
        state.exams[0].copyWith(std::nullopt, std::nullopt, std::vector<qe::Topic>{{"Algebra"}});
    // Saving under an id that is already stored replaces that exam, so the list still holds one.
    // The empty optionals passed to copyWith leave subject and date as they were.
    wait(notifier().saveExam(existing));
    // Without this reset the next wait would see the first sheet's true and end before the second
    // save is done.
    closed = false;
    ExamSheet change(container(), existing, local(2026, 12, 14), [&] { closed = true; });
    EXPECT_EQ(change.subject(), "Maths");
    change.setSubject("Further Maths ");
    change.save();
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    state = stored();
    ASSERT_EQ(state.exams.size(), 1u);
    EXPECT_EQ(state.exams[0].id, existing.id);
    EXPECT_EQ(state.exams[0].subject, "Further Maths");
    EXPECT_EQ(state.exams[0].topics, existing.topics);
    EXPECT_EQ(usage->names.size(), 1u);
}

TEST_F(ExamFixture, TheDatePickerOffersTomorrowToAYearOnAndAPastExamOpensOnTomorrow) {
    setNow(local(2026, 12, 14));
    stored();
    // This exam lies 13 days before today and is not stored beforehand; the save at the end writes
    // it, which is why it is found at index 0.
    const qe::Exam past{"e1", "History", QDate(2026, 12, 1), {}};
    QWidget host;
    host.resize(460, 900);
    bool closed = false;
    // Created on the heap because the host, as its parent, deletes it. The host also provides the
    // window in which the picker is looked up.
    auto* sheet = new ExamSheet(
        container(), past, local(2026, 12, 14), [&] { closed = true; }, &host);
    host.show();
    // Both ends are counted from the day handed to the sheet, 14 December: the first is the day
    // after it, the last exactly one year after the first.
    EXPECT_EQ(sheet->firstDate(), QDate(2026, 12, 15));
    EXPECT_EQ(sheet->lastDate(), QDate(2027, 12, 15));
    sheet->pickDate();
    featuretest::settle();
    auto* calendar = host.window()->findChild<quill::features::common::DatePicker*>();
    ASSERT_NE(calendar, nullptr);
    // The exam's own date, 1 December, is before the first day on offer, so the calendar opens on
    // 15 December. This is only a starting point and must not change the exam's date by itself.
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 12, 15));
    featuretest::expectPickableDays(calendar, en(), QDate(2026, 12, 15), QDate(2027, 12, 15));
    sheet->save();
    ASSERT_TRUE(spinUntil([&] { return closed; }));
    EXPECT_EQ(stored().exams.at(0).date, QDate(2026, 12, 1))
        << "saving without picking keeps the date";
}

// Without exams the way on to the topics is shown but disabled, while the options work on their
// own. The two taps change different options, which shows that one write does not reset the other.
TEST_F(ExamFixture, WithNoExamsTheListIsAbsentAndTopicsWaitButOptionsStillChange) {
    setNow(local(2026, 12, 14));
    auto screen = make<ExamsScreen>();
    EXPECT_EQ(screen->findChild<QWidget*>("exams"), nullptr);
    auto* next = featuretest::shownControl<ui::PrimaryButton>(screen.get(), en().examsNextTopics());
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->isTapEnabled());
    auto* daily = screen->findChild<ui::PillGroup*>("daily");
    ASSERT_NE(daily, nullptr);
    QStringList labels;
    QStringList selected;
    // Collects the names of the pills in order, and apart from them the selected ones, so a second
    // selected pill would fail the test too.
    for (auto* pill : daily->pills()) {
        labels << pill->accessibleName();
        if (pill->isSelected()) selected << pill->accessibleName();
    }
    EXPECT_EQ(labels, (QStringList{"30 min", "45 min", "1 h", "2 h"}));
    EXPECT_EQ(selected, QStringList{"45 min"});
    // Index 3 is "2 h", which is stored as 120 minutes.
    featuretest::tap(daily->pills()[3]);
    ASSERT_TRUE(spinUntil([&] { return stored().options.dailyMinutes == 120; }));
    // Sundays start out free, so a single tap turns the option off.
    featuretest::tap(screen->findChild<ui::ToggleRow*>("sundaysFree")->row());
    ASSERT_TRUE(spinUntil([&] { return !stored().options.sundaysFree; }));
    EXPECT_EQ(stored().options.dailyMinutes, 120) << "each change keeps the other options";

    // A stored time that is not one of the pills selects none.
    wait(notifier().setOptions(stored().options.copyWith(50)));
    featuretest::settle();
    // Looked up afresh because a change of options may rebuild the group and delete the old one
    // during settle.
    daily = screen->findChild<ui::PillGroup*>("daily");
    for (auto* pill : daily->pills()) EXPECT_FALSE(pill->isSelected());
}

// Removes two exams in turn through the confirmation sheet. Only the one that has a topic may show
// the extra text saying more than the title.
TEST_F(ExamFixture, RemovingAsksWithTheTopicsBodyOnlyWhenThereAreTopics) {
    setNow(local(2026, 12, 14));
    addExam("bare", "Biology", QDate(2027, 1, 10));
    addExam("full", "Chemistry", QDate(2027, 1, 12), {{"Bonds"}});
    auto screen = make<ExamsScreen>();
    ASSERT_NE(screen->findChild<QWidget*>("exams"), nullptr);
    auto* next = featuretest::shownControl<ui::PrimaryButton>(screen.get(), en().examsNextTopics());
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->isTapEnabled());
    struct Case {
        std::string id;
        QString title;
        bool body;
    } cases[] = {{"bare", en().examsRemoveTitle("Biology"), false},
                 {"full", en().examsRemoveTitle("Chemistry"), true}};
    for (const auto& c : cases) {
        // Kept in a local because each call of stored() returns a new copy; begin and end taken
        // from two calls would belong to different vectors.
        const auto exams = stored().exams;
        const auto exam = *std::find_if(exams.begin(), exams.end(),
                                        [&](const qe::Exam& e) { return e.id == c.id; });
        screen->askRemove(exam);
        featuretest::settle();
        EXPECT_TRUE(ui::sheetOpenOver(screen.get()));
        EXPECT_TRUE(hasLabel(screen.get(), c.title));
        EXPECT_EQ(hasLabel(screen.get(), en().examsRemoveBody()), c.body) << c.id;
        // The screen's own button for going on to the topics is a PrimaryButton too, so the one in
        // the sheet is picked out by its label across the whole window.
        ui::PrimaryButton* confirm = nullptr;
        for (auto* b : screen->window()->findChildren<ui::PrimaryButton*>())
            if (b->label() == en().commonRemove()) confirm = b;
        ASSERT_NE(confirm, nullptr);
        featuretest::tap(confirm);
        ASSERT_TRUE(spinUntil([&] {
            const auto left = stored().exams;
            return std::none_of(left.begin(), left.end(),
                                [&](const qe::Exam& e) { return e.id == c.id; });
        }));
        // Lets the closed sheet be deleted, so the next round finds only its own sheet and button.
        featuretest::settle();
    }
}

// The row starts as off and turns on once the stored settings hold both a place and planAround. A
// tap leads to the prayer settings.
TEST_F(ExamFixture, ThePrayerRowReadsOnOnlyWithAPlaceAndPlanningAround) {
    setNow(local(2026, 12, 14));
    auto screen = make<ExamsScreen>();
    // Finds the row's labels anew on each call, since it is used while spinning and the row may be
    // redrawn in between. The last label is the one that holds the value.
    auto value = [&] {
        const auto labels =
            screen->findChild<QWidget*>("aroundPrayer")->findChildren<ui::KitLabel*>();
        return labels.isEmpty() ? QString() : labels.last()->text();
    };
    EXPECT_EQ(value(), en().commonOff());
    wait(db->writeSetting("prayer",
                          R"({"planAround":true,"place":{"name":"Kano","lat":12.0,"lng":8.52}})"));
    // The setting was written straight to the database, which the provider does not notice by
    // itself; invalidating it makes it read again.
    container().invalidate(quill::prayer::prayerProvider);
    ASSERT_TRUE(spinUntil([&] { return value() == en().commonOn(); }));
    featuretest::tap(screen->findChild<QWidget*>("aroundPrayer"));
    EXPECT_EQ(nav->calls.back(), "push:/settings/prayer");
}

// An exam in the past counts as none for the card: the second case expects the same target and
// caption as the empty one. In the third, the past exam comes first in the list, yet the countdown
// is for the one still ahead.
TEST_F(ExamFixture, ThePlanCardLeadsToTheExamsUntilAnExamLiesAhead) {
    setNow(local(2026, 12, 14));
    struct Case {
        std::vector<qe::Exam> exams;
        QString target;
        QString second;
    } cases[] = {
        {{}, "/exams", en().examPlanCardCaption()},
        {{{"old", "Art", QDate(2026, 12, 1), {}}}, "/exams", en().examPlanCardCaption()},
        {{{"old", "Art", QDate(2026, 12, 1), {}}, {"soon", "Maths", QDate(2026, 12, 19), {}}},
         "/exams/plan",
         qe::countdown({"soon", "Maths", QDate(2026, 12, 19), {}}, local(2026, 12, 14))},
    };
    stored();
    for (const auto& c : cases) {
        // Clears what the previous case stored. The loop runs over a copy, so removing exams does
        // not disturb it.
        for (const auto& e : stored().exams) wait(notifier().removeExam(e.id));
        for (const auto& e : c.exams) wait(notifier().saveExam(e));
        ExamPlanCard card(container(), navigation());
        featuretest::settle();
        EXPECT_EQ(card.target(), c.target);
        ASSERT_GE(card.lines().size(), 2);
        EXPECT_EQ(card.lines()[1], c.second);
        // Only a card that leads to the plan has this third line. Nothing has been added to the
        // schedule here, so it says so.
        if (c.target == "/exams/plan") {
            EXPECT_EQ(card.lines()[2], en().examPlanNotScheduled());
        }
        card.open();
        EXPECT_EQ(nav->calls.back(), "push:" + c.target.toStdString());
    }
}

// Follows two topics from typing to removal. After a redraw the section is fetched again, because
// the old pointer may belong to a deleted widget.
TEST_F(ExamFixture, TopicsAreAddedTrimmedRemovedAtOnceAndRated) {
    setNow(local(2026, 12, 14));
    addExam("m", "Maths", QDate(2027, 1, 20));
    auto screen = make<TopicsScreen>();
    ASSERT_EQ(screen->sections().size(), 1);
    TopicSection* section = screen->sections()[0];
    section->setInput("   ");
    EXPECT_FALSE(section->addButton()->isTapEnabled());
    section->setInput("  Algebra ");
    ASSERT_TRUE(section->addButton()->isTapEnabled());
    featuretest::tap(section->addButton());
    ASSERT_TRUE(spinUntil([&] { return stored().exams[0].topics.size() == 1; }));
    // A topic added by typing starts with the middling confidence okay; the test changes the
    // second one to shaky later.
    EXPECT_EQ(stored().exams[0].topics[0], (qe::Topic{"Algebra", qe::Confidence::okay}));
    EXPECT_EQ(section->input(), "");

    section->setInput("Geometry");
    // Calls the section directly instead of tapping its button, and is expected to add the topic
    // just the same.
    section->add();
    ASSERT_TRUE(spinUntil([&] { return stored().exams[0].topics.size() == 2; }));
    featuretest::settle();
    section = screen->sections()[0];
    // Left in the field on purpose, so that the redraws after rating and removing have some text
    // they could lose.
    section->setInput("half typed");
    auto pills = section->findChildren<ui::PillGroup*>("confidence");
    ASSERT_EQ(pills.size(), 2);
    EXPECT_EQ(pills[0]->accessibleName(), en().examsHowSureFor("Algebra"));
    // The second group belongs to Geometry and its first pill is shaky. Algebra is then removed
    // from index 0, which leaves Geometry alone.
    featuretest::tap(pills[1]->pills()[0]);
    ASSERT_TRUE(
        spinUntil([&] { return stored().exams[0].topics[1].confidence == qe::Confidence::shaky; }));
    featuretest::tap(section->findChildren<ui::IconAction*>("removeTopic")[0]);
    ASSERT_TRUE(spinUntil([&] { return stored().exams[0].topics.size() == 1; }));
    featuretest::settle();
    EXPECT_EQ(stored().exams[0].topics[0].name, "Geometry");
    EXPECT_EQ(screen->sections()[0]->input(), "half typed") << "typing survives the redraw";
    EXPECT_EQ(screen->findChild<ui::QuietButton*>(), nullptr)
        << "no syllabus button without the assistant";
}

// A second click where "+" was, as a quick double click gives, never removes the
// topic just added: the add row stays in place and the new topic lands below it.
TEST_F(ExamFixture, ASecondClickOnAddNeverRemovesTheNewTopic) {
    setNow(local(2026, 12, 14));
    addExam("m", "Maths", QDate(2027, 1, 20), {{"Algebra"}});
    auto screen = make<TopicsScreen>();
    TopicSection* section = screen->sections()[0];
    section->setInput("Geometry");
    // Taken before the first click and in the screen's coordinates, because the button itself may
    // move or be replaced once the topic is added.
    const QPoint point =
        section->addButton()->mapTo(screen.get(), section->addButton()->rect().center());
    featuretest::tap(section->addButton());
    ASSERT_TRUE(spinUntil([&] { return stored().exams[0].topics.size() == 2; }));
    featuretest::settle();
    // Gives the innermost widget at that point, which may be a part inside a button, so the loop
    // climbs until it meets an IconAction or runs out of parents.
    QWidget* under = screen->childAt(point);
    while (under && !qobject_cast<ui::IconAction*>(under)) under = under->parentWidget();
    ASSERT_NE(under, nullptr) << "a control is still under the pointer";
    EXPECT_NE(under->objectName(), QStringLiteral("removeTopic"));
    featuretest::tap(under);
    featuretest::settle();
    EXPECT_EQ(stored().exams[0].topics.size(), 2u);
}

// Enter in the topic field adds the topic and leaves the keyboard there for the
// next one; after a click on "+" the keyboard goes back into the field.
TEST_F(ExamFixture, EnterAddsATopicAndTheFieldKeepsTheKeyboard) {
    setNow(local(2026, 12, 14));
    addExam("p", "Physics", QDate(2027, 1, 20));
    auto screen = make<TopicsScreen>();
    // Qt reports a focus widget only within the active window, and a test cannot count on a window
    // manager to activate it.
    QApplication::setActiveWindow(screen.get());
    // Written as a lambda because adding a topic redraws the section, so the editor has to be
    // found again each time.
    auto field = [&] {
        return screen->sections()[0]->findChild<ui::FocusInput*>("topicInput")->editor();
    };
    field()->setFocus(Qt::MouseFocusReason);
    featuretest::typeText("Mechanics");
    featuretest::tapKey(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return stored().exams[0].topics.size() == 1; }));
    featuretest::settle();
    EXPECT_EQ(QApplication::focusWidget(), field());
    featuretest::typeText("Waves");
    // Key_Enter is the key on the number pad and Key_Return the main one; both must add the topic.
    featuretest::tapKey(Qt::Key_Enter);
    ASSERT_TRUE(spinUntil([&] { return stored().exams[0].topics.size() == 2; }));
    featuretest::settle();
    EXPECT_EQ(stored().exams[0].topics[0].name, "Mechanics");
    EXPECT_EQ(stored().exams[0].topics[1].name, "Waves");
    EXPECT_EQ(screen->sections()[0]->input(), "");

    featuretest::typeText("Optics");
    featuretest::click(screen->sections()[0]->addButton());
    ASSERT_TRUE(spinUntil([&] { return stored().exams[0].topics.size() == 3; }));
    featuretest::settle();
    EXPECT_EQ(QApplication::focusWidget(), field()) << "back in the field after the click";
    featuretest::tapKey(Qt::Key_Return);
    featuretest::settle();
    EXPECT_EQ(stored().exams[0].topics.size(), 3u) << "Enter in an empty field adds nothing";
}

// A past exam alone leaves nothing to plan: no grid is made, a notice takes its place and the add
// button stays visible but disabled.
TEST_F(ExamFixture, WithOnlyPastExamsThePlanHasNothingToAdd) {
    setNow(local(2026, 12, 14));
    addExam("old", "Art", QDate(2026, 12, 1));
    auto screen = make<ExamPlanScreen>();
    EXPECT_EQ(screen->findChild<ui::KitLabel*>("countdown")->text(), en().examPlanNoExams());
    EXPECT_NE(screen->findChild<QWidget*>("nothing"), nullptr);
    EXPECT_EQ(screen->grid(), nullptr);
    auto* add = featuretest::shownControl<ui::PrimaryButton>(screen.get(), en().examPlanAdd());
    ASSERT_NE(add, nullptr) << "the plan offers to be added";
    EXPECT_FALSE(add->isTapEnabled());
}

// The grid starts on the Monday of today's week and runs through every week that
// holds one of the next 14 days. Days before today get no bars, and a day shows at
// most four.
TEST(PlanGrid, LaysOutTheWeeksOfTheNextTwoWeeksFromMonday) {
    // Sunday needs the most weeks. The 14 days run from 20 December to 2 January, and starting on
    // Monday the 14th adds six days before them, so the cells end on Sunday 3 January: 21 in all.
    // Cell i is 14 December plus i days, which makes the 18th cell 4, the 23rd cell 9 and 2
    // January cell 19.
    const QDate sunday(2026, 12, 20);
    const std::vector<qe::Exam> exams{{"a", "Art", QDate(2026, 12, 24), {}},
                                      {"b", "Bio", QDate(2027, 1, 30), {}}};
    std::vector<qe::PlannedSession> plan;
    auto at = [](QDate d, int h) { return QDateTime(d, QTime(h, 0)); };
    plan.push_back({at(QDate(2026, 12, 18), 19), 30, "a"});  // before today: no bar
    // Five sessions on one day, taking turns between a and b. The cap of four drops the last,
    // leaving lamp, clay, lamp, clay.
    for (int i = 0; i < 5; ++i)
        plan.push_back({at(QDate(2026, 12, 23), 17 + i), 30, i % 2 ? "b" : "a"});
    plan.push_back({at(QDate(2027, 1, 2), 19), 30, "b"});  // the 14th day from today
    plan.push_back({at(QDate(2027, 1, 3), 19), 30, "b"});  // after the two weeks
    PlanGrid grid(l10n::current(), plan, exams, sunday);
    const auto& cells = grid.cells();
    ASSERT_EQ(cells.size(), 21u) << "three weeks hold today and the 13 days after it";
    EXPECT_EQ(cells[0].date, QDate(2026, 12, 14));
    EXPECT_TRUE(cells[6].today);
    EXPECT_EQ(cells[6].date, sunday);
    EXPECT_TRUE(cells[4].bars.empty());
    EXPECT_EQ(cells[9].bars, (std::vector<std::string>{"lamp", "clay", "lamp", "clay"}));
    EXPECT_TRUE(cells[10].exam);
    EXPECT_EQ(cells[19].bars, (std::vector<std::string>{"clay"}));
    // Six is the five sessions on the 23rd plus the one on 2 January. The fifth counts although it
    // has no bar, while those on 18 December and 3 January fall outside the 14 days.
    EXPECT_EQ(grid.accessibleName(), en().examPlanNextTwoWeeks(6)) << "from today to the 14th day";
}

// The busiest day of revision, the day before an exam two weeks ahead, is in the
// grid whatever the weekday of today.
TEST(PlanGrid, TheLastRevisionDayOfTheNextTwoWeeksIsShown) {
    // Tries each weekday as today. The exam is 14 days on, so the day before it is the 14th and
    // last day counted. From a Monday the 14 days fill two whole weeks; from another day they
    // reach into a third, giving 21 cells.
    for (int offset = 0; offset < 7; ++offset) {
        const QDate today = QDate(2026, 12, 14).addDays(offset);  // Monday to Sunday
        const QDate exam = today.addDays(14);
        const std::vector<qe::Exam> exams{{"a", "Art", exam, {}}};
        std::vector<qe::PlannedSession> plan;
        for (int i = 0; i < 4; ++i)
            plan.push_back({QDateTime(exam.addDays(-1), QTime(17 + i, 0)), 30, "a"});
        PlanGrid grid(l10n::current(), plan, exams, today);
        const auto& cells = grid.cells();
        EXPECT_EQ(cells.size(), offset == 0 ? 14u : 21u) << offset;
        // Searched by date because the index shifts with the weekday: it is offset plus 13.
        const auto last = std::find_if(cells.begin(), cells.end(), [&](const PlanGrid::Cell& c) {
            return c.date == exam.addDays(-1);
        });
        ASSERT_NE(last, cells.end()) << offset;
        EXPECT_EQ(last->bars.size(), 4u) << offset;
        EXPECT_EQ(grid.accessibleName(), en().examPlanNextTwoWeeks(4)) << offset;
    }
}

// The night of the change makes 29 March 23 hours long. From the start of the 28th to 00:30 on the
// 30th is 47.5 hours, which whole days of 24 hours would count as one, so "tomorrow" would be
// wrong. Comparing dates gives two. The guard is needed here because this test has no fixture.
TEST(PlanDayName, ComparesCalendarDatesAcrossAClockChange) {
    ZoneGuard zone("Europe/Berlin");
    const QDate today(2026, 3, 28);  // the clocks go forward that night
    struct Case {
        QDateTime at;
        QString expected;
    } cases[] = {
        {QDateTime(QDate(2026, 3, 28), QTime(23, 30)), en().dayToday()},
        {QDateTime(QDate(2026, 3, 29), QTime(0, 30)), en().dayTomorrow()},
        {QDateTime(QDate(2026, 3, 30), QTime(0, 30)),
         en().examPlanDayDate(util::weekdayName(1), 30)},
    };
    for (const auto& c : cases) EXPECT_EQ(planDayName(en(), c.at, today), c.expected);
}

// The screen's plan holds all the sessions, while the list shows only the first 30 and a line
// gives the number left over.
TEST_F(ExamFixture, ThePlanListsThirtySessionsAndCountsTheRest) {
    setNow(local(2026, 12, 14));
    addExam("m", "Maths", QDate(2027, 2, 20), {{"Algebra", qe::Confidence::shaky}, {"Geometry"}});
    auto screen = make<ExamPlanScreen>();
    const size_t total = screen->plan().size();
    // At least 32 sessions means at least two left over, so the line is checked with a plural
    // count.
    ASSERT_GT(total, 31u) << "the fixture plans more than a page";
    EXPECT_EQ(screen->findChild<QWidget*>("sessions")->findChildren<ui::ListRow*>().size(), 30);
    EXPECT_EQ(screen->findChild<ui::KitLabel*>("more")->text(),
              en().examPlanMore(static_cast<int>(total) - 30));
    const auto& first = screen->plan()[0];
    // Seven characters are exactly the subject, the colon and the space; what follows depends on
    // the topic chosen.
    EXPECT_EQ(sessionTitle(en(), first, stored().exams).left(7), "Maths: ");
}

// An exam without topics still gets sessions. Adding them must store the schedules, mark the plan
// as applied, go to the plan tab, and swap the add button for one that updates and one that takes
// the plan off.
TEST_F(ExamFixture, AddingThePlanGoesToThePlanTabAndOffersToTakeItOff) {
    setNow(local(2026, 12, 14));
    addExam("m", "Maths", QDate(2026, 12, 22));
    auto screen = make<ExamPlanScreen>();
    ASSERT_FALSE(screen->plan().empty());
    EXPECT_EQ(screen->findChild<ui::QuietButton*>("unapply"), nullptr);
    auto* add = featuretest::shownControl<ui::PrimaryButton>(screen.get(), en().examPlanAdd());
    ASSERT_NE(add, nullptr);
    featuretest::tap(add);
    // Leaving for the plan tab is the visible sign that the asynchronous adding has got that far,
    // so the stored state is checked only afterwards.
    ASSERT_TRUE(spinUntil([&] { return !nav->calls.empty(); }));
    EXPECT_EQ(nav->calls.back(), "go:/plan");
    featuretest::settle();
    EXPECT_TRUE(stored().applied.has_value());
    EXPECT_NE(featuretest::shownControl<ui::PrimaryButton>(screen.get(), en().examPlanUpdate()),
              nullptr)
        << "the plan on the schedule offers to be updated";
    EXPECT_EQ(featuretest::shownControl<ui::PrimaryButton>(screen.get(), en().examPlanAdd()),
              nullptr);
    ASSERT_NE(screen->findChild<ui::QuietButton*>("unapply"), nullptr);
    EXPECT_FALSE(wait(db->activeSchedules()).empty());

    // The plan tab's rows carry the label of the exam session they revise for.
    const auto labels = stored().applied->labels;
    ASSERT_FALSE(labels.empty());
    features::plan::ScheduleScreen tab(container(), navigation());
    tab.resize(460, 900);
    tab.show();
    // The tab loads its schedules by itself, so its rows are polled until one has a session's
    // label followed by the separator in its accessible name.
    ASSERT_TRUE(spinUntil([&] {
        const auto rows = tab.findChildren<ui::ListRow*>();
        return std::any_of(rows.begin(), rows.end(), [&](ui::ListRow* row) {
            return std::any_of(labels.begin(), labels.end(), [&](const auto& entry) {
                return row->accessibleName().contains(QString::fromStdString(entry.second) + " · ");
            });
        });
    }));
}
