#pragma once

#include "l10n/app_localizations.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QWidget>

#include <functional>
#include <memory>

class QGridLayout;
class QTimeEdit;

namespace quill::ui {
class KitLabel;
class Pressable;
}  // namespace quill::ui

// The date and time pickers of the planning, exam and room screens, each in the
// app's sheet and coloured from the current theme. UI thread.
namespace quill::features::common {

// A month calendar in the kit's look, weeks from Monday: the month's name between
// the arrows to the previous and next month, the weekday names, and one round
// target per day of the month. Only the days from `first` to `last` can be picked;
// the others are drawn dimmed and take no taps. Opens on `initial`, clamped into
// the range. Its texts come from `texts`. UI thread.
class DatePicker : public QWidget {
    Q_OBJECT
public:
    DatePicker(std::shared_ptr<const l10n::AppLocalizations> texts, QDate first, QDate last,
               QDate initial, QWidget* parent = nullptr);

    QDate selectedDate() const { return m_selected; }
    // Picks `date` as a tap on its day does; a date outside the range is ignored.
    void pick(QDate date);
    // Shows the month `delta` months away, kept within the range's months.
    void moveMonth(int delta);

private:
    void showMonth();

    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    QDate m_first, m_last, m_selected, m_month;
    ui::KitLabel* m_title = nullptr;
    ui::Pressable* m_previous = nullptr;
    ui::Pressable* m_next = nullptr;
    QGridLayout* m_grid = nullptr;
};

// A 24-hour "HH:mm" field on `initial` in the look of the kit's text field.
QTimeEdit* themedTimeField(QWidget* context, QTime initial);

// A sheet with a calendar from `first` to `last` (both inclusive), opening on
// `initial`, in `texts`. `picked` runs only when a date is confirmed.
void pickCalendarDate(QWidget* context, std::shared_ptr<const l10n::AppLocalizations> texts,
                      const QString& title, QDate first, QDate last, QDate initial,
                      std::function<void(QDate)> picked);

// A sheet with a time field opening on `initial`, in `texts`. `picked` runs only
// when confirmed.
void pickTimeOfDay(QWidget* context, const l10n::AppLocalizations& texts, const QString& title,
                   QTime initial, std::function<void(QTime)> picked);

}  // namespace quill::features::common
