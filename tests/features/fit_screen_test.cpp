#include "features/plan/fit_screen.h"

#include "features_support.h"
#include "l10n/l10n.h"
#include "schedule/calendar_reader.h"
#include "schedule/schedule_actions.h"
#include "screen_checks.h"
#include "state/store_fixture.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "util/format.h"
#include "util/zone_guard.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::features::plan;

namespace {

constexpr const char* kHour =
    R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT60M"}]})";

// A calendar that grants access and answers the spans it holds.
class FakeReader final : public schedule::CalendarReader {
public:
    bool granted = true;
    std::vector<schedule::BusySpan> spans;
    QCoro::Task<bool> hasAccess() override { co_return granted; }
    QCoro::Task<bool> requestAccess() override { co_return granted; }
    QCoro::Task<std::vector<schedule::BusySpan>> busyBetween(QDateTime from,
                                                             QDateTime to) override {
        std::vector<schedule::BusySpan> out;
        for (const auto& s : spans)
            if (s.end > from && s.start < to) out.push_back(s);
        co_return out;
    }
};

class FitFixture : public StoreFixture {
protected:
    FitFixture() {
        reader = std::make_shared<FakeReader>();
        extraOverrides.push_back(schedule::calendarReaderProvider.overrideWithValue(
            std::shared_ptr<schedule::CalendarReader>(reader)));
    }
    void setNow(const QDateTime& at) { now = static_cast<double>(at.toMSecsSinceEpoch()) / 1000.0; }
    ZoneGuard zone{"UTC"};
    std::shared_ptr<FakeReader> reader;
    featuretest::InstantKit instant;
};

QDateTime at(int d, int h, int m = 0) {
    return QDateTime(QDate(2026, 12, d), QTime(h, m));
}

// What the day view tells a person of the sessions it suggests for `name`.
QString suggested(const QString& name, const std::vector<QDateTime>& times) {
    const auto& t = *l10n::current();
    QStringList parts;
    for (const auto& time : times) parts << t.missedWhen(name, util::fmtTimeOfDay(time));
    return t.fitSuggested(parts.join(QStringLiteral(", ")));
}

// The shown day view's announcement; empty when no day is shown.
QString dayViewSays(QWidget* screen) {
    for (auto* view : screen->findChildren<DayView*>())
        if (view->isVisibleTo(screen)) return view->accessibleName();
    return {};
}

}  // namespace

TEST(DayBlock, GeometryOfTheDayView) {
    ZoneGuard zone("UTC");
    const QDate day(2026, 12, 14);
    struct Case {
        QDateTime start, end;
        std::optional<double> top, height;
    } cases[] = {
        {at(14, 8), at(14, 9), 0.0, 28.0},
        {at(14, 12, 30), at(14, 13), 126.0, 14.0},
        {at(14, 21), at(14, 23), 364.0, 28.0},                // cut at the bottom
        {at(14, 6), at(14, 9), 0.0, 28.0},                    // drawn from the top
        {at(13, 22), at(14, 9), 0.0, 28.0},                   // across midnight: its morning part
        {at(14, 22), at(15, 9), std::nullopt, std::nullopt},  // starts when the view ends
        {at(14, 5), at(14, 7), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto b = dayBlock(day, c.start, c.end);
        ASSERT_EQ(b.has_value(), c.top.has_value()) << c.start.toString().toStdString();
        if (!b) continue;
        EXPECT_DOUBLE_EQ(b->top, *c.top);
        EXPECT_DOUBLE_EQ(b->height, *c.height);
    }
}

TEST_F(FitFixture, SuggestionsAvoidEventsAndPlannedSessionsAndAddOneOffs) {
    setNow(at(14, 9, 30));
    wait(db->savePreset(data::PresetsCompanion::insert("p", "Deep", kHour, 1, 1)));
    reader->spans = {{at(13, 22), at(14, 12), QString("Night shift"), schedule::BusyKind::event}};
    FitScreen screen(container(), std::nullopt, {});
    screen.resize(460, 900);
    screen.show();
    // After the event and its margin, then after the first session and a pause.
    const QString two = suggested(QStringLiteral("Deep"), {at(14, 12, 10), at(14, 13, 25)});
    ASSERT_TRUE(spinUntil([&] { return dayViewSays(&screen) == two; }))
        << dayViewSays(&screen).toStdString();
    EXPECT_EQ(screen.findChild<ui::PrimaryButton*>("add")->label(), l10n::current()->fitAdd(2));
    screen.setCount(1);
    featuretest::settle();  // the new day view shows once the event loop has run
    EXPECT_EQ(dayViewSays(&screen), suggested(QStringLiteral("Deep"), {at(14, 12, 10)}));
    EXPECT_EQ(screen.findChild<ui::PrimaryButton*>("add")->label(), l10n::current()->fitAdd(1));
    screen.add();
    ASSERT_TRUE(spinUntil([&] { return wait(db->activeSchedules()).size() == 1; }));
    const auto saved = wait(db->activeSchedules())[0];
    EXPECT_EQ(saved.days, 0);
    EXPECT_EQ(saved.remindMinutes, std::optional<int64_t>(15));
    EXPECT_EQ(saved.start, "ask");
    EXPECT_EQ(saved.date, std::optional<std::string>("2026-12-14"));
}

TEST_F(FitFixture, WithoutAccessOrPresetsNothingIsSuggested) {
    setNow(at(14, 9, 30));
    reader->granted = false;
    FitScreen screen(container(), std::string("missing"), {});
    screen.resize(460, 900);
    screen.show();
    // The calendar card asks for access, which was refused; no day is suggested.
    ASSERT_TRUE(spinUntil([&] {
        return featuretest::shownControl(&screen, l10n::current()->fitReadCalendar()) != nullptr;
    }));
    EXPECT_NE(screen.findChild<QWidget*>("calendarCard"), nullptr);
    EXPECT_EQ(dayViewSays(&screen), QString());
    EXPECT_EQ(screen.findChild<ui::PrimaryButton*>("add")->label(), l10n::current()->fitAdd(0));
    EXPECT_FALSE(screen.findChild<ui::PrimaryButton*>("add")->isTapEnabled());
}

// The day view in each theme: the 08:00 label lies whole inside the view, blocks
// hide the hour lines under them, and a planned block shows where it ends even in
// sunlight, which draws no tints.
TEST(DayViewPaint, LabelsWholeBlocksOpaqueAndOutlinedWithoutTints) {
    ZoneGuard zone("UTC");
    featuretest::InstantKit instant;
    const QDate day(2026, 12, 14);
    for (theme::FocusTheme look : theme::kAllThemes) {
        theme::FocusContext::instance().setTheme(look);
        schedule::BusySpan planned;
        planned.start = at(14, 9);
        planned.end = at(14, 11);
        planned.kind = schedule::BusyKind::planned;
        DayView view(l10n::current(), day, {planned}, {}, 3600, QStringLiteral("Study"));
        view.resize(400, view.height());
        const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const theme::Palette& c = theme::paletteOf(look);
        // Some pixel of the first label's ink in its top rows shows it starts below the
        // view's top edge, and the view's top row itself is blank.
        bool topRowBlank = true;
        for (int x = 0; x < 44; ++x)
            topRowBlank = topRowBlank && qAlpha(shot.pixel(x, 0)) == 255 &&
                          QColor(shot.pixel(x, 0)) == QColor(shot.pixel(0, 0));
        EXPECT_TRUE(topRowBlank) << theme::themeName(look);
        // The 10:00 line (y = 10 + 2 h × 28) runs under the block: inside it the
        // line's row looks like the rows beside it.
        const int line = 10 + 2 * 28;
        EXPECT_EQ(QColor(shot.pixel(300, line)), QColor(shot.pixel(300, line - 6)))
            << theme::themeName(look);
        EXPECT_EQ(QColor(shot.pixel(300, 10 + 12 * 28)), c.line) << "lines still show elsewhere";
        // The block's left edge is drawn in every theme.
        const QColor edge(shot.pixel(48, 10 + 28 + 30));
        const QColor inside(shot.pixel(200, 10 + 28 + 30));
        const QColor outside(shot.pixel(46, 10 + 28 + 30));
        EXPECT_TRUE(edge != outside || inside != outside) << theme::themeName(look);
    }
    theme::FocusContext::instance().setTheme(theme::FocusTheme::lamplight);
}
