#pragma once

#include "features/common/screen_actions.h"
#include "features/presets/how_long.h"
#include "l10n/app_localizations.h"
#include "platform/state.h"
#include "state/core_providers.h"
#include "state/stored_preset.h"

#include <QCoroTask>
#include <QTime>
#include <QWidget>

#include <functional>
#include <memory>

class QTimeEdit;

namespace quill::ui {
class KitLabel;
class Pill;
class PrimaryButton;
class RhythmStrip;
class SheetHandle;
}  // namespace quill::ui

// Starting a preset at a length chosen for today: the "How long today?" sheet and
// the end time dialog it opens. UI thread only.
namespace quill::features::presets {

// The end time dialog: a sheet titled "End by" with a time field in the locale's
// 12- or 24-hour form. `done` gets the picked time, or none when cancelled.
class EndTimeSheet : public QWidget {
    Q_OBJECT
public:
    EndTimeSheet(const l10n::AppLocalizations& texts, QTime initial, const QLocale& locale,
                 std::function<void(std::optional<QTime>)> done, QWidget* parent = nullptr);
    QTimeEdit* field() const { return m_field; }
    void confirm();
    void cancel();

private:
    QTimeEdit* m_field;
    std::function<void(std::optional<QTime>)> m_done;
};

// Opens the end time dialog over `context`; the picked time, or none.
QCoro::Task<std::optional<QTime>> pickEndTime(QWidget* context,
                                              std::shared_ptr<const l10n::AppLocalizations> texts,
                                              QTime initial);

// The content of the "How long today?" sheet. Closing with a document (JsonPtr)
// starts it; the stored preset never changes.
class HowLongSheet : public QWidget {
    Q_OBJECT
public:
    // `clock` is read when an end time is picked and when Start is pressed.
    HowLongSheet(std::shared_ptr<const l10n::AppLocalizations> texts,
                 const state::StoredPreset& preset, const std::vector<int64_t>& choices,
                 state::ClockFn clock, std::function<void(JsonPtr)> onStart,
                 QWidget* parent = nullptr);

    const HowLongModel& model() const { return m_model; }
    QList<ui::Pill*> lengthPills() const { return m_pills; }
    ui::Pill* endPill() const { return m_endPill; }
    ui::PrimaryButton* startButton() const { return m_startButton; }
    QString captionText() const;

    void pickLength(int64_t seconds);
    // Applies an end time picked in the dialog (with the clock's now).
    void applyEnd(QTime time);
    // Start: hands on the plan (an end time is fitted again with the clock's now);
    // stays open when the end time no longer leaves room.
    void start();

private:
    void openEndPicker();
    void refresh();

    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    HowLongModel m_model;
    state::ClockFn m_clock;
    std::function<void(JsonPtr)> m_onStart;
    QList<ui::Pill*> m_pills;
    ui::Pill* m_endPill = nullptr;
    ui::RhythmStrip* m_strip = nullptr;
    ui::KitLabel* m_caption = nullptr;
    ui::PrimaryButton* m_startButton = nullptr;
    bool m_picking = false;
};

// The preset screen's start: offers the length sheet when the preset declares no
// parameters and can be fitted to other lengths, then starts the chosen plan (or
// the stored document) through startSession. A dismissed sheet starts nothing.
// Failures reach the caller's task.
QCoro::Task<> startWithLength(QWidget* context, platform::ProviderContainer& container,
                              common::Navigation navigation, state::StoredPreset preset);

}  // namespace quill::features::presets
