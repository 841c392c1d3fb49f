#pragma once

#include "cloud/task_lock.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/router_view.h"
#include "platform/state.h"
#include "ui/buttons.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace quill::ui {
class FocusInput;
}  // namespace quill::ui

// "/settings/task-lock": sets, changes, unlocks and stops the lock on task titles.
// The two passphrase fields live as long as the screen and keep their text across
// rebuilds; they are cleared after each action that succeeds. UI thread only.
namespace quill::features::tasks {

class TaskLockScreen : public QWidget {
    Q_OBJECT
public:
    TaskLockScreen(platform::ProviderContainer& container, common::Navigation navigation,
                   QWidget* parent = nullptr);
    ~TaskLockScreen() override;

    // The footer's main button and the stop button; null when not shown.
    ui::PrimaryButton* mainButton() const { return m_main; }
    ui::QuietButton* stopButton() const { return m_stop; }
    bool busy() const { return m_busy; }

    // Set or change: checks the two fields, then locks with the first.
    void choose();
    // Unlocks this device with the first field.
    void unlockHere();
    // Asks, then stops locking.
    QCoro::Task<> stopLocking();

private:
    using Action = std::function<QCoro::Task<std::optional<QString>>()>;

    void showState(const platform::AsyncValue<cloud::TaskLockState>& state);
    void rebuild();
    void run(Action action);
    QCoro::Task<> runNow(Action action);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_body;
    ui::FocusInput* m_first = nullptr;
    ui::FocusInput* m_second = nullptr;
    QPointer<ui::PrimaryButton> m_main;
    QPointer<ui::QuietButton> m_stop;
    platform::AsyncValue<cloud::TaskLockState> m_state;
    bool m_busy = false;
    bool m_signedIn = true;
    bool m_focusedOnce = false;
    int m_builtForm = -1;
    std::optional<platform::Consumer> m_watch;
};

// The screen of "/settings/task-lock".
QWidget* taskLockScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::tasks
