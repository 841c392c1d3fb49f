/*
 * Takes link text from the deep-link service and turns it into a started preset or a pushed route.
 * The text is first parsed into a URL, then classified into an action, and the kind of action
 * picks the branch; text that fails to parse stops at the first step. A start by name has to wait
 * for the stored presets, so it runs as a coroutine that may outlast this object.
 */
#include "app/cloud_links.h"

#include "cloud/links.h"
#include "features/common/screen_actions.h"
#include "platform/app_links.h"
#include "platform/await_value.h"
#include "platform/router.h"
#include "state/app_state.h"
#include "state/settings_notifier.h"
#include "surfaces/start_links.h"

namespace quill::app {

CloudLinks::CloudLinks(platform::ProviderContainer& container,
                       std::shared_ptr<platform::Router> router, StartPreset startPreset,
                       QWidget* context)
    : QObject(context),
      m_container(container),
      m_router(std::move(router)),
      m_startPreset(std::move(startPreset)),
      m_context(context) {
    // The entry can be null, in which case nothing is listened for and open() still works when
    // called directly.
    if (auto links = container.read(platform::appLinksProvider)) {
        links->listen(this, [this](const QString& text) { open(text); });
    }
}

void CloudLinks::open(const QString& text) {
    const std::optional<QUrl> link = cloud::incomingLink(text);
    if (!link) return;
    const cloud::LinkAction action = cloud::linkAction(*link);
    switch (action.kind) {
        case cloud::LinkAction::Kind::startPreset:
            if (m_startPreset) features::common::launch(m_context, m_startPreset(action.presetId));
            return;
        case cloud::LinkAction::Kind::startNamed:
            features::common::launch(m_context, startNamed(action.words));
            return;
        case cloud::LinkAction::Kind::route:
            // The page it returns to gives way, so one Back leaves it.
            if (action.replacesSamePage &&
                m_router->currentLocation().path() == action.location.path()) {
                // Paths are compared without their queries: a link to "/settings/calendar?x=1"
                // arriving over "/settings/calendar" pops that page and pushes the new one, so the
                // stack keeps its depth.
                m_router->pop();
            }
            m_router->push(action.location);
            return;
        case cloud::LinkAction::Kind::nothing:
            return;
    }
}

QCoro::Task<> CloudLinks::startNamed(QString words) {
    // The object may be destroyed while the presets load; members may be touched after the wait
    // only once this pointer is found non-null.
    QPointer<CloudLinks> self(this);
    const state::StoredPresets presets =
        co_await platform::awaitValue(m_container, state::presetsProvider);
    if (!self) co_return;
    const std::vector<state::StoredPreset> none;
    // Presets that could not be had count as an empty list, so the words are still looked up.
    const auto preset = surfaces::presetNamed(words, presets ? *presets : none);
    if (preset) {
        if (m_startPreset) co_await m_startPreset(preset->id());
        co_return;
    }
    // Without a match an onboarded user lands on the focus tab; during onboarding the current page
    // is left alone.
    if (m_container.read(state::settingsProvider)->onboarded)
        m_router->go(QStringLiteral("/focus"));
}

}  // namespace quill::app
