#pragma once

#include "features/common/screen_actions.h"
#include "features/run/run_screen.h"
#include "features_support.h"
#include "run/controller_fixture.h"
#include "run/keep_awake.h"
#include "run/music_link.h"
#include "run/voice.h"
#include "state/core_providers.h"

#include <QCoroTask>

#include <memory>
#include <string>
#include <vector>

// A running session in a temporary store with a hand-moved clock, recording fakes
// for voice, keep-awake and link opening, and recorders for navigation.
namespace featuretest {

struct NavLog {
    std::vector<std::string> calls;  // "go:/focus", "push:/run", "replace:/done/<id>"
};

class RunFixture : public runtest::ControllerFixture {
protected:
    RunFixture() {
        voice = std::make_shared<quill::run::NoVoice>();
        keepAwake = std::make_shared<quill::run::NoKeepAwake>();
        links = std::make_shared<std::vector<std::string>>();
        settings = std::make_shared<quill::state::AppSettings>();
        auto opened = links;
        extraOverrides.push_back(
            quill::run::voiceProvider.overrideWithValue(std::shared_ptr<quill::run::Voice>(voice)));
        extraOverrides.push_back(quill::run::keepAwakeProvider.overrideWithValue(
            std::shared_ptr<quill::run::KeepAwake>(keepAwake)));
        extraOverrides.push_back(quill::run::openLinkProvider.overrideWithValue(
            quill::run::OpenLink([opened](QUrl url) -> QCoro::Task<bool> {
                opened->push_back(url.toString().toStdString());
                co_return true;
            })));
    }

    // Lets the actions that screens started (and did not wait for) finish while the
    // store and the container still exist: each round waits for the store to answer
    // everything asked before it.
    ~RunFixture() override {
        for (int round = 0; round < 6; ++round) {
            try {
                wait(db->readSettings());
            } catch (...) {
            }
            settle();
        }
    }

    // Binds the settings (before the container is first used).
    void useSettings() {
        extraOverrides.push_back(quill::state::initialSettingsProvider.overrideWithValue(
            quill::state::AppSettingsPtr(settings)));
    }

    quill::features::common::Navigation navigation() {
        auto log = nav;
        quill::features::common::Navigation n;
        n.go = [log](const QString& l) { log->calls.push_back("go:" + l.toStdString()); };
        n.push = [log](const QString& l) { log->calls.push_back("push:" + l.toStdString()); };
        n.replace = [log](const QString& l) { log->calls.push_back("replace:" + l.toStdString()); };
        return n;
    }

    std::unique_ptr<quill::features::run::RunScreen> makeScreen(
        quill::features::run::RunScreenHooks hooks = {}) {
        auto screen = std::make_unique<quill::features::run::RunScreen>(container(), navigation(),
                                                                        std::move(hooks));
        screen->resize(460, 820);
        screen->show();
        settle();
        return screen;
    }

    // Moves the clock (and its timers) on and lets the event loop run.
    void tick(double seconds) {
        advanceClock(seconds);
        settle();
    }

    void act(QCoro::Task<> task) {
        wait(std::move(task));
        settle();
    }

    InstantKit instant;
    std::shared_ptr<quill::run::NoVoice> voice;
    std::shared_ptr<quill::run::NoKeepAwake> keepAwake;
    std::shared_ptr<std::vector<std::string>> links;
    std::shared_ptr<quill::state::AppSettings> settings;
    std::shared_ptr<NavLog> nav = std::make_shared<NavLog>();
};

}  // namespace featuretest
