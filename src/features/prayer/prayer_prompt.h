#pragma once

#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/timer_service.h"
#include "prayer/prayer_settings.h"

#include <QCoroTask>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

namespace quill::ui {
class SheetHandle;
}

// The run screen's offer to pause for a prayer that has come in or is about to.
namespace quill::features::prayer {

// The prompt's first line: "<prayer> at HH:mm" before the time, "<prayer> has come
// in" from it on.
QString prayerPromptLine(const l10n::AppLocalizations& texts, quill::prayer::Salah salah,
                         const QDateTime& at, const QDateTime& now);

// The content of the prompt's sheet: the line, the question, "Pause for <prayer>"
// (closes with true) and "Not now" (closes with false).
QWidget* prayerPromptSheet(const l10n::AppLocalizations& texts, const QString& line,
                           quill::prayer::Salah salah, const ui::SheetHandle& handle);

// The reason a pause taken from the prompt carries in the session's log.
inline constexpr const char* kPrayerPauseReason = "Prayer";

// Marks the prayer instant as asked in this process; false when it was asked before.
bool markPrayerAsked(const QDateTime& at);

// Draws nothing. While active (the run screen activates it while its session runs
// a focus or custom period) it looks every 15 seconds and whenever the prayer
// settings change for a near prayer; each prayer instant is asked about once per
// process, in a sheet, and `onPause` runs when the user agrees.
class PrayerBreakPrompt : public QWidget {
    Q_OBJECT
public:
    PrayerBreakPrompt(platform::ProviderContainer& container,
                      std::function<QCoro::Task<>()> onPause,
                      platform::TimerService* timers = nullptr, QWidget* parent = nullptr);

    void setActive(bool active);
    bool active() const { return m_active; }
    // Looks for a near prayer now; true when it will ask.
    bool check();

private:
    void ask(quill::prayer::Salah salah, const QDateTime& at);
    QDateTime now() const;

    platform::ProviderContainer& m_container;
    std::function<QCoro::Task<>()> m_onPause;
    platform::TimerService* m_timers;
    platform::Timer m_timer;
    bool m_active = false;
    std::optional<quill::prayer::PrayerSettings> m_settings;
    std::optional<platform::Consumer> m_consumer;
};

}  // namespace quill::features::prayer
