#pragma once

#include "platform/state.h"
#include "state/stored_preset.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace quill::ui {
class Pill;
class ToggleRow;
}  // namespace quill::ui

// The share sheet's switch that publishes a preset as a public page, with the
// page's tags (at most three) once it is published. Signed in only. UI thread only.
namespace quill::features::people {

inline constexpr size_t kMostTags = 3;

class PublishRow : public QWidget {
    Q_OBJECT
public:
    PublishRow(platform::ProviderContainer& container, state::StoredPreset preset,
               QWidget* parent = nullptr);
    ~PublishRow() override;

    bool busy() const { return m_busy; }
    bool published() const { return m_slug.has_value(); }
    ui::ToggleRow* toggleRow() const { return m_toggle; }
    QList<ui::Pill*> tagPills() const { return m_pills; }
    // The tags shown as chosen.
    std::vector<std::string> chosen() const;

    // Syncs, publishes or takes the page down, and syncs again.
    QCoro::Task<> setPublished(bool on);
    // Adds or removes a tag and sends the new list at once.
    QCoro::Task<> toggleTag(std::string tag);

private:
    void render();

    platform::ProviderContainer& m_container;
    std::string m_presetId;
    std::optional<std::string> m_slug;
    std::optional<std::vector<std::string>> m_pending;
    std::optional<std::vector<std::string>> m_pageTags;
    bool m_busy = false;
    QVBoxLayout* m_column = nullptr;
    ui::ToggleRow* m_toggle = nullptr;
    QList<ui::Pill*> m_pills;
    std::optional<platform::Consumer> m_watch;  // last: stops first
};

}  // namespace quill::features::people
