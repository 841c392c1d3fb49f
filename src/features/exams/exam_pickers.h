#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <QWidget>

#include <functional>

// The date and time pickers of the exam screens, each in the app's sheet. UI thread.
namespace quill::features::exams {

// A month calendar from `first` to `last` (both inclusive), opening on `initial`
// (clamped into the range). `picked` runs only when a date is confirmed.
void pickCalendarDate(QWidget* context, const QString& title, QDate first, QDate last, QDate initial,
                      std::function<void(QDate)> picked);

// A 24-hour time field opening on `initial`. `picked` runs only when confirmed.
void pickTimeOfDay(QWidget* context, const QString& title, QTime initial,
                   std::function<void(QTime)> picked);

}  // namespace quill::features::exams
