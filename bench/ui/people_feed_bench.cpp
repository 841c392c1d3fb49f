// Scrolling the people feed through 500 cards: pages of cards arrive as the view
// nears the end of its list, and every step of the scroll paints one frame. The
// figure that matters is the UI thread's time per frame (the worst and the mean):
// as wall time, and as the thread's own processor time, which other programs on a
// busy machine do not inflate.

#include "features/people/feed_view.h"

#include "cloud/api.h"
#include "cloud/http_transport.h"
#include "cloud/people.h"
#include "cloud/people_feed.h"
#include "engine/json.h"
#include "theme/focus_context.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrlQuery>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace quill;

namespace {

// Four kinds of document, as people publish them.
Json documentFor(int i) {
    static const char* sequences[] = {
        R"([{"repeat":4,"body":[{"kind":"focus","duration":"PT25M"},{"kind":"short-break","duration":"PT5M"}]},{"kind":"long-break","duration":"PT20M"}])",
        R"([{"kind":"focus","duration":"PT50M","cues":[{"every":"PT20M","label":"Look away"}]},{"kind":"short-break","duration":"PT10M"},{"kind":"focus","duration":"PT50M"}])",
        R"([{"kind":"transition","duration":"PT2M"},{"kind":"focus","duration":"PT90M"},{"kind":"long-break","duration":"PT20M"}])",
        R"([{"repeat":3,"body":[{"kind":"focus","duration":"PT40M"},{"kind":"short-break","duration":"PT8M"}]}])"};
    return Json::parse(std::string(R"({"format":"seq/1","name":"Card )") + std::to_string(i) +
                       R"(","sequence":)" + sequences[i % 4] + "}");
}

Json cardJson(int i) {
    static const char* tags[] = {"maths", "work", "reading", "pomodoro"};
    Json card{{"slug", "card-" + std::to_string(i)},
              {"name", "Card " + std::to_string(i)},
              {"definition", documentFor(i)},
              {"tags", Json::array({tags[i % 4], tags[(i + 1) % 4]})},
              {"usedBy", i * 37},
              {"likes", i * 11},
              {"runs", i * 5},
              {"liked", i % 3 == 0},
              {"following", i % 5 == 0}};
    if (i % 4 != 3)
        card["creator"] = Json{{"handle", "maker" + std::to_string(i % 40)},
                               {"name", "Maker " + std::to_string(i % 40)}};
    return card;
}

// The server of the feed, answering from memory at once: pages of `size` cards.
class FeedServer final : public cloud::HttpTransport {
public:
    FeedServer(int total, int size) : m_total(total), m_size(size) {}
    QCoro::Task<cloud::HttpResponse> send(cloud::HttpRequest request) override {
        const QUrlQuery query(request.url);
        const int offset = query.queryItemValue(QStringLiteral("offset")).toInt();
        Json cards = Json::array();
        for (int i = offset; i < std::min(offset + m_size, m_total); ++i)
            cards.push_back(cardJson(i));
        const Json page{{"presets", cards}, {"more", offset + m_size < m_total}, {"seed", 11}};
        co_return cloud::HttpResponse{200, QByteArray::fromStdString(page.dump())};
    }

private:
    int m_total;
    int m_size;
};

// The processor time this thread has used, in milliseconds.
double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void drain() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The feed view in a scroll list 820 px high; the next page is asked within 800 px
// of the end, as the together tab does.
void BM_PeopleFeedScroll500(benchmark::State& state) {
    theme::FocusContext::instance().setTheme(theme::FocusTheme::daylight);
    const int total = static_cast<int>(state.range(0));
    constexpr int kPage = 10;
    constexpr double kFrameBudgetMs = 16;
    double worstMs = 0;
    double sumMs = 0;
    double worstCpuMs = 0;
    double sumCpuMs = 0;
    int frames = 0;
    int slowFrames = 0;
    int slowCpuFrames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        platform::ProviderContainer container({cloud::apiProvider.overrideWithValue(
            std::make_shared<cloud::ApiClient>(QStringLiteral("https://api.example.com"),
                                               std::make_shared<cloud::MemoryTokenStore>(),
                                               std::make_shared<FeedServer>(total, kPage)))});
        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        auto* view = new features::people::PeopleFeedView(container, {});
        scroll.setWidget(view);
        scroll.resize(460, 820);
        scroll.show();
        QImage frame(460, 820, QImage::Format_ARGB32_Premultiplied);
        // The first page is there when scrolling starts.
        while (view->cardViews().isEmpty()) drain();
        state.ResumeTiming();
        QElapsedTimer clock;
        for (int step = 0; step < 100000; ++step) {
            clock.start();
            const double cpuStart = threadMs();
            QScrollBar* bar = scroll.verticalScrollBar();
            if (bar->maximum() - bar->value() < 800) view->loadMore();
            bar->setValue(bar->value() + 120);
            drain();
            scroll.viewport()->render(&frame);
            benchmark::DoNotOptimize(frame.bits());
            const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            const double cpuMs = threadMs() - cpuStart;
            worstMs = std::max(worstMs, ms);
            sumMs += ms;
            worstCpuMs = std::max(worstCpuMs, cpuMs);
            sumCpuMs += cpuMs;
            slowFrames += ms > kFrameBudgetMs ? 1 : 0;
            slowCpuFrames += cpuMs > kFrameBudgetMs ? 1 : 0;
            ++frames;
            const auto feed = container.read(cloud::peopleFeedProvider);
            if (!feed.more && !feed.loading && bar->value() >= bar->maximum()) break;
        }
        state.PauseTiming();
        state.counters["cards"] = static_cast<double>(view->cardCount());
        state.counters["builtCards"] = static_cast<double>(view->cardViews().size());
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["worstFrameMs"] = worstMs;
    state.counters["meanFrameMs"] = frames ? sumMs / frames : 0.0;
    state.counters["worstFrameCpuMs"] = worstCpuMs;
    state.counters["meanFrameCpuMs"] = frames ? sumCpuMs / frames : 0.0;
    state.counters["framesOver16Ms"] = slowFrames;
    state.counters["framesOver16MsCpu"] = slowCpuFrames;
}
BENCHMARK(BM_PeopleFeedScroll500)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
