#pragma once

#include "features/common/screen_actions.h"
#include "features/features_support.h"
#include "run/run_controller.h"
#include "state/app_state.h"
#include "state/preset_actions.h"
#include "state/store_fixture.h"

#include <QStringList>

#include <any>
#include <memory>
#include <vector>

// A store, a container bound to it and a navigation that records where the
// screens went, for the tests of the preset screens.
class PresetScreensTest : public StoreFixture {
protected:
    // The navigation a screen is given: every verb is written down.
    quill::features::common::Navigation navigation() {
        quill::features::common::Navigation nav;
        auto log = m_log;
        nav.go = [log](const QString& to) { log->push_back("go " + to); };
        nav.push = [log](const QString& to) { log->push_back("push " + to); };
        nav.replace = [log](const QString& to) { log->push_back("replace " + to); };
        nav.pushExtra = [log, extras = m_extras](const QString& to, std::any extra) {
            log->push_back("push " + to);
            extras->push_back(std::move(extra));
        };
        nav.pop = [log] { log->push_back("pop"); };
        nav.canPop = [this] { return canPop; };
        if (pageResult) {
            nav.pushForResult = [log, extras = m_extras, result = pageResult](
                                    QString to, std::any extra) -> QCoro::Task<std::any> {
                log->push_back("push " + to);
                extras->push_back(extra);
                co_return result(extra);
            };
        }
        return nav;
    }
    const QStringList& visits() const { return *m_log; }
    // The extra values of the pushes that carried one, in order.
    const std::vector<std::any>& extras() const { return *m_extras; }
    // What a page opened for a result closes with (given the extra it was opened
    // with); unset: the navigation cannot wait for results.
    std::function<std::any(const std::any&)> pageResult;
    bool canPop = false;

    // Feeds the presets entry from `presets` in place of the store.
    void feedPresets(quill::platform::StreamController<quill::state::StoredPresets>& presets) {
        extraOverrides.push_back(quill::state::presetsProvider.overrideWith(
            [&presets](quill::platform::Ref&) { return presets.stream(); }));
    }

    // Saves a preset through the actions and waits for its id.
    std::string save(const char* document, std::string name,
                     quill::state::PresetActions::SaveOptions options = {}) {
        return wait(container()
                        .read(quill::state::presetActionsProvider)
                        .save(quill::Json::parse(document), std::move(name), options));
    }

    // The stored preset of `id` as its entry holds it now, or none.
    std::optional<quill::state::StoredPreset> stored(const std::string& id) {
        std::optional<quill::state::StoredPreset> out;
        const auto& value = container().read(quill::state::presetProvider(id));
        if (value.hasValue()) out = value.value();
        return out;
    }

    // Waits until the preset entry of `id` holds what `done` wants.
    bool waitForPreset(
        const std::string& id,
        const std::function<bool(const std::optional<quill::state::StoredPreset>&)>& done) {
        return spinUntil([&] {
            const auto& value = container().read(quill::state::presetProvider(id));
            return value.hasValue() && done(value.value());
        });
    }

    featuretest::InstantKit instant;

private:
    std::shared_ptr<QStringList> m_log = std::make_shared<QStringList>();
    std::shared_ptr<std::vector<std::any>> m_extras = std::make_shared<std::vector<std::any>>();
};

// Documents the tests use.
inline constexpr const char* kTwoPeriods =
    R"({"format":"seq/1","name":"Deep work","sequence":[{"kind":"focus","duration":"PT25M"},)"
    R"({"kind":"short-break","duration":"PT5M"}]})";
inline constexpr const char* kUnreadable =
    R"({"format":"seq/1","name":"Broken","sequence":[{"kind":"focus","duration":"soon"}]})";
