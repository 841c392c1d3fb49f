/*
 * Checks that a watcher or listener of one selected part of a notifier's state hears about that
 * part alone. The notifier copies its two-field state, alters one field and publishes the whole,
 * while select() reduces it to a theme or a volume. The tests then count rebuilds, or collect the
 * calls with their previous and next values. The subscription has to stay in scope while the
 * changes are made.
 */
#include "platform/state.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

namespace quill::platform {
namespace {

struct Prefs {
    QString theme;
    double volume = 0.5;
    bool operator==(const Prefs&) const = default;
};

class PrefsNotifier : public Notifier<Prefs> {
public:
    // Starts from the current state, so the volume stays equal and a selection of it has nothing
    // to report.
    void setTheme(QString theme) {
        Prefs next = state();
        next.theme = std::move(theme);
        setState(next);
    }
    void setVolume(double volume) {
        Prefs next = state();
        next.volume = volume;
        setState(next);
    }

protected:
    Prefs build() override { return {QStringLiteral("lamplight"), 0.5}; }
};

const NotifierProvider<PrefsNotifier> prefsProvider{{.name = "prefs"}};

TEST(SelectTest, WatcherRebuildsOnlyWhenItsPartChanges) {
    int builds = 0;
    const Provider<QString> themeLabel{[&](Ref& ref) {
        ++builds;
        return ref.watch(prefsProvider.select([](const Prefs& p) { return p.theme; })) + "!";
    }};
    ProviderContainer c;
    Subscription sub = c.listen(themeLabel, [](const QString&) {});
    auto& prefs = c.read(prefsProvider.notifier());
    prefs.setVolume(0.9);
    EXPECT_EQ(builds, 1);
    prefs.setTheme(QStringLiteral("daylight"));
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(c.read(themeLabel), QStringLiteral("daylight!"));
}

TEST(SelectTest, ListenerSeesOnlyChangesOfThePart) {
    ProviderContainer c;
    std::vector<std::pair<double, double>> calls;
    Subscription sub = c.listen(prefsProvider.select([](const Prefs& p) { return p.volume; }),
                                [&](const double* previous, const double& next) {
                                    // A missing previous value would show as -1. The first call
                                    // has 0.5 instead, the volume from build(), since listening
                                    // alone makes no call.
                                    calls.emplace_back(previous ? *previous : -1, next);
                                });
    auto& prefs = c.read(prefsProvider.notifier());
    prefs.setTheme(QStringLiteral("sunlight"));
    prefs.setVolume(0.7);
    // Equal to the volume already held, so no {0.7, 0.7} pair is recorded.
    prefs.setVolume(0.7);
    prefs.setVolume(0.2);
    EXPECT_EQ(calls, (std::vector<std::pair<double, double>>{{0.5, 0.7}, {0.7, 0.2}}));
    EXPECT_EQ(c.read(prefsProvider.select([](const Prefs& p) { return p.theme; })),
              QStringLiteral("sunlight"));
}

TEST(SelectTest, FireImmediatelyHasNoPrevious) {
    ProviderContainer c;
    std::vector<QString> seen;
    Subscription sub = c.listen(prefsProvider.select([](const Prefs& p) { return p.theme; }),
                                [&](const QString* previous, const QString& next) {
                                    EXPECT_EQ(previous, nullptr);
                                    seen.push_back(next);
                                },
                                {.fireImmediately = true});
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("lamplight")}));
}

}  // namespace
}  // namespace quill::platform
