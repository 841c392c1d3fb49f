#pragma once

#include "engine/run.h"
#include "l10n/app_localizations.h"
#include "run/active_run.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quill::ui {
class KitLabel;
class RhythmStrip;
class SecondaryButton;
class QuietButton;
}  // namespace quill::ui

// The full-screen page of a break: the period, the time left, a calm request to
// step away, the session's strip, "Skip break" and "2 more minutes". Escape pressed
// twice within two seconds closes it. It only calls the actions it was given.
// UI thread.
namespace quill::desktop {

class BreakScreen : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> skip, later, close;
    };
    // `wallClock` gives the time of an Escape press in seconds.
    // Its words come from `texts` until setTexts gives another catalogue.
    BreakScreen(Actions actions, std::function<double()> wallClock,
                std::shared_ptr<const l10n::AppLocalizations> texts, QWidget* parent = nullptr);
    // The words of another language, shown at once.
    void setTexts(std::shared_ptr<const l10n::AppLocalizations> texts);
    ~BreakScreen() override;

    // New values on every tick; texts change in place.
    void setValues(std::shared_ptr<const run::ActiveRun> run, const engine::RunState& state);
    // Asks for the keyboard focus, now and again after the first frame.
    void takeFocus();

    QString clockText() const;
    QWidget* skipButton() const;
    QWidget* laterButton() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retheme();

    Actions m_actions;
    std::function<double()> m_wallClock;
    std::optional<double> m_lastEscape;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::shared_ptr<const run::ActiveRun> m_run;
    std::optional<engine::RunState> m_state;
    std::shared_ptr<const run::ActiveRun> m_stripRun;
    ui::KitLabel* m_period = nullptr;
    ui::KitLabel* m_clock = nullptr;
    ui::KitLabel* m_standUp = nullptr;
    ui::RhythmStrip* m_strip = nullptr;
    ui::SecondaryButton* m_skip = nullptr;
    ui::QuietButton* m_later = nullptr;
    ui::KitLabel* m_esc = nullptr;
    QColor m_tint;
};

}  // namespace quill::desktop
