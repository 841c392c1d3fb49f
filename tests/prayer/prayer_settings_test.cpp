/*
 * Checks the prayer settings from stored text to the busy spans they give a plan. The first tests
 * turn text into settings and back without a database, and the locator tests feed prepared
 * position answers through locateWith(). The last group writes text into the fixture's database,
 * loads it through prayerProvider, changes it through the notifier and reads the busy spans that
 * follow from it. Defaults stand in wherever stored text can't be read.
 */
#include "prayer/prayer_settings.h"
#include "prayer/locator.h"
#include "prayer/prayer_notifier.h"
#include "run/controller_fixture.h"

#include <gtest/gtest.h>

using namespace quill::prayer;

namespace {

// A missing optional means that nothing is stored, which is a different input from empty text. The
// name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct ReadCase {
    const char* name;
    std::optional<std::string> text;
    PrayerSettings expected;
};

// Starts from the defaults, so a case states only the fields in which its result differs from
// them.
PrayerSettings with(std::function<void(PrayerSettings&)> change) {
    PrayerSettings s;
    change(s);
    return s;
}

class Reading : public testing::TestWithParam<ReadCase> {};

TEST_P(Reading, StoredText) {
    EXPECT_EQ(PrayerSettings::fromText(GetParam().text), GetParam().expected);
}

// Bad input is treated in two ways. An unknown method or madhab name falls back for that field
// alone: "moon" still leaves planAround true. A value of the wrong type, or a place without its
// lng, discards the whole text: method 3 loses planAround as well. A whole number will do for a
// latitude, but 20.5 will not do for minutes.
const ReadCase kReads[] = {
    {"Absent", std::nullopt, {}},
    {"Empty", "", {}},
    {"EmptyObject", "{}", {}},
    {"NotJson", "prayer", {}},
    {"NotAnObject", "[1]", {}},
    {"Full",
     R"({"planAround":true,"place":{"name":"Lagos","lat":6.45,"lng":3.39},"method":"egyptian",)"
     R"("madhab":"hanafi","minutes":30,"suggestBreak":false})",
     with([](PrayerSettings& s) {
         s.planAround = true;
         s.place = Place{"Lagos", 6.45, 3.39};
         s.method = PrayerMethod::egyptian;
         s.madhab = AsrMadhab::hanafi;
         s.minutes = 30;
         s.suggestBreak = false;
     })},
    {"UnknownNamesFallBack", R"({"method":"moon","madhab":"maliki","planAround":true})",
     with([](PrayerSettings& s) { s.planAround = true; })},
    {"IntegerLatitude", R"({"place":{"name":"X","lat":12,"lng":-3}})", with([](PrayerSettings& s) {
         s.place = Place{"X", 12.0, -3.0};
     })},
    {"NullPlace", R"({"place":null,"minutes":5})", with([](PrayerSettings& s) { s.minutes = 5; })},
    {"MinutesAsTextFailsAll",
     R"({"place":{"name":"X","lat":1,"lng":2},"minutes":"20","planAround":true})",
     {}},
    {"PlaceWithoutLng", R"({"place":{"name":"X","lat":1},"planAround":true})", {}},
    {"PlaceNameNotText", R"({"place":{"name":5,"lat":1,"lng":2}})", {}},
    {"BooleanAsNumber", R"({"planAround":1})", {}},
    {"MethodNotText", R"({"method":3,"planAround":true})", {}},
    {"FractionalMinutes", R"({"minutes":20.5})", {}},
};
INSTANTIATE_TEST_SUITE_P(Prayer, Reading, testing::ValuesIn(kReads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrayerSettingsJson, WritesInOrderAndLeavesOutAMissingPlace) {
    // Compared as text because the order of the keys is part of what is checked. A missing place
    // leaves its key out and is not written as null.
    EXPECT_EQ(quill::json::dump(PrayerSettings{}.toJson()),
              R"({"planAround":false,"method":"muslimWorldLeague","madhab":"standard",)"
              R"("minutes":20,"suggestBreak":true})");
    const auto s = PrayerSettings{}.copyWith(
        {.place = Place{"Oslo", 59.91, 10.75}, .method = PrayerMethod::tehran});
    EXPECT_EQ(quill::json::dump(s.toJson()),
              R"({"planAround":false,"place":{"name":"Oslo","lat":59.91,"lng":10.75},)"
              R"("method":"tehran","madhab":"standard","minutes":20,"suggestBreak":true})");
    EXPECT_EQ(PrayerSettings::fromJson(s.toJson()), s);
    // Without a place given, copyWith keeps the old one.
    EXPECT_EQ(s.copyWith({.minutes = 10}).place, s.place);
}

TEST(PrayerMethods, NamesLabelsAndParameters) {
    ASSERT_EQ(allMethods().size(), 12u);
    // Each method's name must lead back to the same method, since the stored settings hold the
    // name. The count above has to change when a method is added.
    for (const auto m : allMethods()) EXPECT_EQ(methodFromName(methodName(m)), m);
    EXPECT_EQ(methodLabel(PrayerMethod::turkiye).toStdString(), "Diyanet, Türkiye");
    EXPECT_EQ(methodDetail(PrayerMethod::ummAlQura).toStdString(),
              "Fajr 18.5°, Isha 90 min after Maghrib");
    EXPECT_EQ(methodParameters(PrayerMethod::tehran).fajrAngle, 17.7);
    EXPECT_EQ(methodParameters(PrayerMethod::qatar).ishaInterval, 90);
    EXPECT_EQ(salahLabel(Salah::dhuhr).toStdString(), "Zuhr");
    EXPECT_EQ(madhabFromName("hanafi"), AsrMadhab::hanafi);
}

TEST(PrayerSettingsTimes, NoPlaceNoTimes) {
    // Times need coordinates. The defaults have no place, so the result is empty and not an error.
    EXPECT_TRUE(PrayerSettings{}.timesOn(QDateTime(QDate(2026, 5, 4), QTime(12, 0))).empty());
}

// A source that answers what it is told.
class FixedSource final : public PositionSource {
public:
    explicit FixedSource(PositionAnswer answer, bool fails = false)
        : m_answer(answer), m_fails(fails) {}
    QCoro::Task<PositionAnswer> current() override {
        // The co_return below makes this a coroutine, so the exception is kept in the task and
        // comes out where the task is awaited, not at the call.
        if (m_fails) throw std::runtime_error("no fix");
        co_return m_answer;
    }

private:
    PositionAnswer m_answer;
    bool m_fails;
};

TEST(Locator, Answers) {
    using Kind = PositionAnswer::Kind;
    const auto located = runtest::wait(
        locateWith(std::make_shared<FixedSource>(PositionAnswer{Kind::fix, 6.45449, 3.39468})));
    ASSERT_TRUE(std::holds_alternative<Located>(located));
    // The coordinates are rounded to hundredths, 6.45449 to 6.45 and 3.39468 to 3.39, and the
    // place gets a fixed label as its name.
    EXPECT_EQ(std::get<Located>(located).place, (Place{"Your location", 6.45, 3.39}));
    // The last entry is a fix with a latitude of 95, beyond the pole at 90. It is refused with the
    // same message as a failed search.
    const std::pair<PositionAnswer, const char*> refusals[] = {
        {{Kind::off}, "Location is off on this device. Turn it on, or pick a city."},
        {{Kind::denied}, "Quillmere may not use the location. Pick a city instead."},
        {{Kind::failed}, "The location could not be found. Try again outside, or pick a city."},
        {{Kind::fix, 95, 0}, "The location could not be found. Try again outside, or pick a city."},
    };
    for (const auto& [answer, text] : refusals) {
        const auto result = runtest::wait(locateWith(std::make_shared<FixedSource>(answer)));
        ASSERT_TRUE(std::holds_alternative<NotLocated>(result)) << text;
        EXPECT_EQ(std::get<NotLocated>(result).message.toStdString(), text);
    }
    // The empty answer is not used, as the source throws first. The exception must end as a
    // refusal and not reach the caller.
    const auto thrown =
        runtest::wait(locateWith(std::make_shared<FixedSource>(PositionAnswer{}, true)));
    EXPECT_TRUE(std::holds_alternative<NotLocated>(thrown));
}

TEST(Locator, RoundsHalfAwayFromZero) {
    // 645.5 rounds to 646, so the result is 6.46.
    EXPECT_EQ(roundToHundredths(6.455), std::round(645.5) / 100);
    EXPECT_EQ(roundToHundredths(-3.39468), -3.39);
    // -0.125 becomes -12.5 hundredths, a tie that goes to -13. Rounding ties to even would give
    // -0.12.
    EXPECT_EQ(roundToHundredths(-0.125), -0.13);
}

// The system's source on this machine: whatever it answers, it is an answer.
TEST(Locator, SystemSourceAlwaysAnswers) {
    const auto result = runtest::wait(locateWith(std::make_shared<SystemPositionSource>(500)));
    if (const auto* refused = std::get_if<NotLocated>(&result)) {
        EXPECT_FALSE(refused->message.isEmpty());
    }
}

class PrayerStore : public runtest::ControllerFixture {
protected:
    // Writes the raw text past the notifier, so the tests call it before their first loaded().
    void store(const std::string& text) { wait(db->writeSetting("prayer", text)); }
    PrayerSettings loaded() {
        // Loading is asynchronous, so this waits until the provider has a value.
        return wait(quill::platform::awaitValue(container(), prayerProvider));
    }
};

TEST_F(PrayerStore, LoadsStoredSettingsOrDefaults) {
    EXPECT_EQ(loaded(), PrayerSettings{});
}

TEST_F(PrayerStore, LoadsAndChanges) {
    store(R"({"planAround":true,"place":{"name":"Cairo","lat":30.0444,"lng":31.2357},)"
          R"("method":"egyptian","minutes":30})");
    const PrayerSettings first = loaded();
    EXPECT_TRUE(first.planAround);
    EXPECT_EQ(first.method, PrayerMethod::egyptian);
    auto& notifier = container().read(prayerProvider.notifier());
    PrayerNotifier::Update update = [](const PrayerSettings& s) {
        return s.copyWith({.madhab = AsrMadhab::hanafi});
    };
    // The task is kept and not awaited yet, so that the state can be read before the write is
    // waited for.
    auto pending = notifier.change(update);
    // Published before it is written.
    EXPECT_EQ(container().read(prayerProvider).value().madhab, AsrMadhab::hanafi);
    wait(std::move(pending));
    // Read from the database and not from the provider, to show that the change was written, along
    // with the settings it left alone.
    const auto text = wait(db->readSettings()).at("prayer");
    EXPECT_EQ(PrayerSettings::fromText(text), first.copyWith({.madhab = AsrMadhab::hanafi}));
}

TEST_F(PrayerStore, PlanBusyOnlyWithPlaceAndPlanAround) {
    ZoneGuard cairo("Africa/Cairo");
    const QDateTime day(QDate(2026, 6, 21), QTime(8, 0));
    store(R"({"planAround":true})");
    // Waits for the settings to load. Otherwise the empty result below could merely mean that they
    // were not there yet.
    loaded();
    EXPECT_TRUE(container().read(planBusyProvider)(day).empty());

    auto& notifier = container().read(prayerProvider.notifier());
    // Adds the place and keeps planAround from the stored text, so both conditions now hold. The
    // 30 minutes set here are the length of the spans checked below.
    PrayerNotifier::Update place = [](const PrayerSettings& s) {
        return s.copyWith({.place = Place{"Cairo", 30.0444, 31.2357}, .minutes = 30});
    };
    wait(notifier.change(place));
    const auto spans = container().read(planBusyProvider)(day);
    ASSERT_EQ(spans.size(), 5u);
    for (const auto& [start, end] : spans) EXPECT_EQ(end - start, 30);
    EXPECT_LT(spans[0].first, spans[1].first);

    // The place stays, so the spans vanish because of planAround alone.
    PrayerNotifier::Update off = [](const PrayerSettings& s) {
        return s.copyWith({.planAround = false});
    };
    wait(notifier.change(off));
    EXPECT_TRUE(container().read(planBusyProvider)(day).empty());
}

TEST_F(PrayerStore, UnreadableStoredTextGivesDefaults) {
    // The minutes are text, so planAround is dropped too, and loading gives the defaults rather
    // than an error.
    store(R"({"minutes":"20","planAround":true})");
    EXPECT_EQ(loaded(), PrayerSettings{});
}

}  // namespace
