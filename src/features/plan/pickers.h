#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <QWidget>

#include <functional>

class QCalendarWidget;
class QTimeEdit;

// The date and time pickers of the planning screens, each in the app's sheet and
// coloured from the current theme. UI thread.
namespace quill::features::plan {

// A month calendar (weeks from Monday) limited to `first`..`last`, on `initial`
// (clamped into the range), in the theme's colours.
QCalendarWidget* themedCalendar(QWidget* context, QDate first, QDate last, QDate initial);

// A 24-hour "HH:mm" field on `initial` in the look of the kit's text field.
QTimeEdit* themedTimeField(QWidget* context, QTime initial);

// A sheet with a calendar from `first` to `last` (both inclusive), opening on
// `initial`. `picked` runs only when a date is confirmed.
void pickCalendarDate(QWidget* context, const QString& title, QDate first, QDate last, QDate initial,
                      std::function<void(QDate)> picked);

// A sheet with a time field opening on `initial`. `picked` runs only when confirmed.
void pickTimeOfDay(QWidget* context, const QString& title, QTime initial,
                   std::function<void(QTime)> picked);

}  // namespace quill::features::plan
