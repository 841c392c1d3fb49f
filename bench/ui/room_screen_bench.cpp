/*
 * Measures what one passing second costs a room screen, using a fake clock and timers so that no
 * real waiting is timed. One function builds the database, container and room, shows the screen
 * and runs the loop; two thin benchmarks choose how it paints.
 */
#include "cloud/account.h"
#include "cloud/rooms.h"
#include "data/db.h"
#include "features/rooms/room_screen.h"
#include "platform/fake_timers.h"
#include "platform/state.h"
#include "state/core_providers.h"
#include "theme/focus_context.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace quill;

// A live room of 20 members running forty rounds of focus and a break: each
// iteration moves the clock 1 s, the screen's repaint timer fires, the screen sets
// its clock, strip marker, counts, floats and reaction buttons in place, and the
// regions it marked are painted (or, as an upper bound, the whole screen).
void roomRepaint(benchmark::State& state, bool wholeScreen) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::lamplight);
    QTemporaryDir dir;
    auto db = std::make_shared<data::AppDatabase>(
        data::AppDatabase::Options{.supportFolder = dir.path()});
    // Declared before the container because its clock override captures this by reference and it
    // is handed a pointer to the timers. Locals die in reverse order, so both outlive it.
    platform::FakeClock clock(1'700'000'000);
    platform::FakeTimers timers(clock);
    platform::ProviderContainer container(
        {state::databaseProvider.overrideWithValue(db),
         state::clockProvider.overrideWithValue(
             state::ClockFn([&clock] { return clock.nowSeconds(); })),
         cloud::initialAccountProvider.overrideWithValue(cloud::Account{.id = "m0"})},
        &timers);

    cloud::Room room;
    room.code = "QRMS7K2P";
    room.name = "Twenty of us";
    room.url = "https://quillmere.test/r#QRMS7K2P";
    room.preset = Json::parse(R"({"format":"seq/1","name":"Rounds","sequence":[{"repeat":40,"body":[
        {"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]}]})");
    room.startedAt = clock.nowSeconds() - 300;
    // Forty rounds of 25 + 5 minutes make 1200 minutes, or 72000 seconds. With the start 300
    // seconds back, timing begins five minutes into the first focus.
    room.endsAt = *room.startedAt + 72000;
    room.moderator = true;
    for (int i = 0; i < 20; ++i) {
        cloud::RoomMember member;
        member.id = "m" + std::to_string(i);
        member.displayName = "Member " + std::to_string(i);
        // Member 0 has the id "m0", matching the account given to the container.
        member.you = i == 0;
        member.here = i % 3 != 0;
        member.focusing = i % 2 == 0;
        room.members.push_back(member);
        room.reactions.push_back({"r" + std::to_string(i), member.id, "clap"});
    }

    features::rooms::RoomScreen screen(container, {}, QStringLiteral("QRMS7K2P"), room);
    screen.resize(460, 2000);
    screen.show();
    // Handles the events from showing the screen here, so that work stays out of the timed loop.
    QCoreApplication::processEvents();
    QImage target(screen.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        timers.advance(1.0);
        // Rendering paints the full screen directly, without turning the event loop; the other
        // branch lets the loop deliver the pending repaints.
        if (wholeScreen) {
            QPainter painter(&target);
            screen.render(&painter);
        } else {
            QCoreApplication::processEvents();
        }
    }
    // A total since the screen was constructed, not a figure per iteration.
    state.counters["builds"] = screen.builds();
}

void BM_RoomRepaint20Members(benchmark::State& state) {
    roomRepaint(state, false);
}
void BM_RoomRepaint20MembersWholePaint(benchmark::State& state) {
    roomRepaint(state, true);
}
BENCHMARK(BM_RoomRepaint20Members)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomRepaint20MembersWholePaint)->Unit(benchmark::kMicrosecond);

}  // namespace
