/*
 * Draws the publish switch for one preset and, while the preset has a public slug, the tag pills
 * beneath it. One watch follows the stored preset and then its public page, and each change
 * rebuilds the whole column. Switching only calls the creator actions, and the new slug comes back
 * through that watch. Tag taps instead show the new list at once and put the old one back if
 * sending fails.
 */
#include "features/people/publish_row.h"

#include "cloud/creator_actions.h"
#include "cloud/people.h"
#include "cloud/people_feed.h"
#include "features/common/cloud_failure.h"
#include "features/common/layout_helpers.h"
#include "features/common/screen_actions.h"
#include "features/people/people_texts.h"
#include "l10n/texts_entry.h"
#include "state/app_state.h"
#include "theme/tokens.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/sheet.h"
#include "ui/toast.h"

#include <QVBoxLayout>

#include <algorithm>

namespace quill::features::people {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

}  // namespace

PublishRow::PublishRow(platform::ProviderContainer& container, state::StoredPreset preset,
                       QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_presetId(preset.id()),
      m_slug(preset.publicSlug()) {
    m_column = ui::columnLayout(this, 12);
    // The column must exist before this watch, because its callback ends in render(). A stored
    // preset that has not loaded leaves the slug given to the constructor in place, while a loaded
    // one without a slug turns the row to unpublished.
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        const auto& stored = ref.watch(state::presetProvider(m_presetId));
        if (stored.hasValue() && stored.value()) m_slug = stored.value()->publicSlug();
        // Cleared on each run, so that tags read for an earlier slug or page state are not shown
        // while the page has no value.
        m_pageTags.reset();
        if (m_slug) {
            const auto& page = ref.watch(cloud::publishedPresetProvider(*m_slug));
            if (const cloud::PublishedPreset* value = page.valueOrNull()) m_pageTags = value->tags;
        }
        render();
    });
}

PublishRow::~PublishRow() {
    m_watch.reset();
}

// A list the user has changed outranks the page's tags. It stays after a successful send, so a
// page value that still holds the old tags does not undo the pills.
std::vector<std::string> PublishRow::chosen() const {
    if (m_pending) return *m_pending;
    if (m_pageTags) return *m_pageTags;
    return {};
}

void PublishRow::render() {
    common::clearLayout(m_column);
    m_pills.clear();
    const auto texts = m_container.read(l10n::textsProvider);
    const bool on = published();
    const QString subtitle = on ? cloud::buildSiteAddress() + QStringLiteral("/presets/") +
                                      QString::fromStdString(*m_slug)
                                : texts->accountPublishCaption();
    // While busy the switch gets an empty callback, so it cannot start a second change.
    m_toggle = new ui::ToggleRow(
        texts->accountPublish(), subtitle, on,
        m_busy ? std::function<void(bool)>() : std::function<void(bool)>([this](bool value) {
            common::launch(this, setPublished(value));
        }));
    m_column->addWidget(new ui::ListGroup({m_toggle}));
    if (!on) return;
    const std::vector<std::string> tags = chosen();
    auto* pills = new QWidget();
    auto* flow = new ui::FlowLayout(8, 8, false, pills);
    for (const char* known : cloud::kDirectoryTags) {
        const std::string tag = known;
        const bool selected = std::find(tags.begin(), tags.end(), tag) != tags.end();
        // Chosen pills stay tappable so they can be removed. With three tags chosen the others get
        // no handler; with two, every pill works.
        const bool enabled = selected || tags.size() < kMostTags;
        auto* pill = new ui::Pill(
            tagLabel(*texts, tag), selected,
            enabled ? std::function<void()>([this, tag] { common::launch(this, toggleTag(tag)); })
                    : std::function<void()>(),
            true);
        m_pills << pill;
        flow->addWidget(pill);
    }
    m_column->addWidget(new ui::SheetTitle(texts->accountTags(), texts->accountTagsCaption()));
    m_column->addWidget(pills);
}

QCoro::Task<> PublishRow::setPublished(bool on) {
    if (m_busy) co_return;
    QPointer<PublishRow> self(this);
    platform::ProviderContainer* container = &m_container;
    // The id and the container pointer are copied into the coroutine, since the row may be
    // destroyed during the wait.
    const std::string id = m_presetId;
    m_busy = true;
    render();
    try {
        const cloud::CreatorActions actions = container->read(cloud::creatorActionsProvider);
        co_await actions.setPublished(id, on);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const auto texts = container->read(l10n::textsProvider);
        common::showCloudFailure(self, error, *texts, texts->taskLockOffline());
    }
    if (!self) co_return;
    // The slug is not set here, so after a failure the rebuilt switch shows the state the watch
    // last reported.
    m_busy = false;
    render();
}

QCoro::Task<> PublishRow::toggleTag(std::string tag) {
    if (!m_slug) co_return;
    QPointer<PublishRow> self(this);
    platform::ProviderContainer* container = &m_container;
    const std::vector<std::string> before = chosen();
    std::vector<std::string> next = before;
    const auto at = std::find(next.begin(), next.end(), tag);
    if (at != next.end()) {
        next.erase(at);
    } else {
        // Checks the limit again here, as this method is public and can be called without a pill.
        if (next.size() >= kMostTags) co_return;
        next.push_back(tag);
    }
    // Shown before the server answers: with a and b chosen, tapping c shows a, b, c, and a failure
    // brings back a, b.
    m_pending = next;
    render();
    try {
        const cloud::CreatorActions actions = container->read(cloud::creatorActionsProvider);
        co_await actions.setTags(m_presetId, *m_slug, next);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!self) co_return;
        m_pending = before;
        render();
        const auto texts = container->read(l10n::textsProvider);
        common::showCloudFailure(this, error, *texts, texts->taskLockOffline());
    }
}

}  // namespace quill::features::people
