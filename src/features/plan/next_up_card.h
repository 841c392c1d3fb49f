#pragma once

#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/timer_service.h"
#include "schedule/occurrences.h"
#include "state/stored_preset.h"

#include <QDateTime>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace quill::ui {
class KitLabel;
}

// The card about the next scheduled session within 18 hours that the presets tab
// shows above its list while nothing runs.
namespace quill::features::plan {

// Which day a start falls on, seen from `now`, by calendar date: today before
// 17:00, tonight from 17:00, tomorrow, or a later day (named by its weekday).
enum class NextUpDay { today, tonight, tomorrow, later };
NextUpDay nextUpDay(const QDateTime& start, const QDateTime& now);

// "Today at 16:59", "Tonight at 17:00", "Tomorrow at 08:00" or "Wednesday at 08:00".
QString nextUpHeading(const l10n::AppLocalizations& t, const QDateTime& start,
                      const QDateTime& now);
// "Skip today", "Skip tonight", "Skip tomorrow" or "Skip".
QString nextUpSkipLabel(const l10n::AppLocalizations& t, const QDateTime& start,
                        const QDateTime& now);
// "Starts in 30 min." (whole minutes), then " Reminder at HH:mm." while the
// reminder is still ahead.
QString nextUpCaption(const l10n::AppLocalizations& t, const QDateTime& start, const QDateTime& now,
                      std::optional<int64_t> remindMinutes);

// The first upcoming occurrence whose preset exists and that starts less than 18
// hours after `now`.
std::optional<schedule::Occurrence> nextUpOccurrence(
    const std::vector<schedule::Occurrence>& upcoming,
    const std::vector<state::StoredPreset>& presets, const QDateTime& now);

class NextUpCard : public QWidget {
    Q_OBJECT
public:
    NextUpCard(platform::ProviderContainer& container, common::Navigation navigation,
               QWidget* parent = nullptr);

    // The presets tab hides the card while a session runs.
    void setRunning(bool running);
    // Whether the card shows something now.
    bool showing() const { return m_occurrence.has_value() && !m_running; }
    // The texts shown: heading, name, caption, skip label.
    QStringList lines() const { return m_lines; }
    bool canStart() const;
    // Starts the preset through the shared start flow, then skips the occurrence
    // whatever the flow's outcome.
    void startNow();
    void skip();

private:
    void rebuild();
    // The clock moved on: the texts that count down are set anew in place; a
    // change of occurrence or of the skip label rebuilds the card.
    void tick();
    // Arms the tick for the moment the caption's whole minutes next change (a
    // minute from now while nothing is shown).
    void armTick(const QDateTime& current);
    QDateTime now() const;

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    bool m_running = false;
    // The presets entry's shared list; never null: empty while it loads or failed.
    std::shared_ptr<const std::vector<state::StoredPreset>> m_presets;
    std::vector<schedule::Occurrence> m_upcoming;
    std::optional<schedule::Occurrence> m_occurrence;
    std::optional<state::StoredPreset> m_preset;
    QStringList m_lines;
    QVBoxLayout* m_root;
    QWidget* m_body = nullptr;
    ui::KitLabel* m_heading = nullptr;
    ui::KitLabel* m_caption = nullptr;
    platform::Timer m_tick;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    std::optional<platform::Consumer> m_consumer;
};

}  // namespace quill::features::plan
