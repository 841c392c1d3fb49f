/*
 * Builds a calendar and a time field in the app's colours and offers each in a sheet. The two
 * themed functions return plain widgets that can also be placed elsewhere; the two pick functions
 * put one under a title with a confirm button. Pressing that button closes the sheet with the
 * current value, which then reaches the caller's callback if it is valid.
 */
#include "features/plan/pickers.h"

#include "l10n/l10n.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/sheet.h"

#include <QCalendarWidget>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace quill::features::plan {

using theme::Palette;

// `context` supplies the palette and does not become the parent, so the caller has to place the
// returned calendar in a layout or own it. Colours are read once here; an existing calendar keeps
// them if the theme changes later.
QCalendarWidget* themedCalendar(QWidget* context, QDate first, QDate last, QDate initial) {
    const Palette& c = theme::FocusContext::c(context);
    auto* calendar = new QCalendarWidget();
    calendar->setMinimumDate(first);
    calendar->setMaximumDate(last);
    // An initial date outside the range moves to the nearer end: with a range of 10 to 20 May, 3
    // May becomes 10 May. std::clamp requires that `first` is not after `last`.
    calendar->setSelectedDate(std::clamp(initial, first, last));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    calendar->setFirstDayOfWeek(Qt::Monday);
    // The multi-argument arg() fills all placeholders in one pass, and a number may occur more
    // than once, so the argument order must match %1 to %6.
    calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }"
                       "QCalendarWidget QToolButton { color: %2; background: transparent; border: none;"
                       " font-weight: 600; padding: 6px; }"
                       "QCalendarWidget QMenu { background: %3; color: %2; }"
                       "QCalendarWidget QSpinBox { background: %4; color: %2; border: none; }"
                       "QCalendarWidget QAbstractItemView { background: %4; outline: 0;"
                       " selection-background-color: %5; selection-color: %6; }")
            .arg(c.surface.name(), c.ink.name(), c.raised.name(), c.sunken.name(), c.focus.name(),
                 c.onLamp.name()));
    // The day numbers take their colours from the palette; the disabled group is what makes days
    // outside the range look faint.
    QPalette palette = calendar->palette();
    palette.setColor(QPalette::Active, QPalette::Text, c.ink);
    palette.setColor(QPalette::Inactive, QPalette::Text, c.ink);
    palette.setColor(QPalette::Disabled, QPalette::Text, c.inkFaint);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, c.inkFaint);
    calendar->setPalette(palette);
    // Qt draws Saturday and Sunday in red by default; this gives them the same ink as the other
    // days.
    QTextCharFormat weekend;
    weekend.setForeground(c.ink);
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    QTextCharFormat header;
    header.setForeground(c.inkSoft);
    header.setBackground(c.sunken);
    calendar->setHeaderTextFormat(header);
    return calendar;
}

// Like the calendar, the field is returned without a parent and keeps the colours read here.
QTimeEdit* themedTimeField(QWidget* context, QTime initial) {
    const Palette& c = theme::FocusContext::c(context);
    auto* edit = new QTimeEdit(initial);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Stepping past the end of a section starts over, so the hour after 23 is 00.
    edit->setWrapping(true);
    edit->setAlignment(Qt::AlignCenter);
    edit->setMinimumHeight(64);
    edit->setStyleSheet(
        QStringLiteral("QTimeEdit { background: %1; color: %2; border: 1.5px solid %3; border-radius: 12px;"
                       " padding: 8px 12px; font-size: 28px; selection-background-color: %4;"
                       " selection-color: %5; }"
                       "QTimeEdit:focus { border: 2px solid %2; }")
            .arg(c.sunken.name(), c.ink.name(), c.lineStrong.name(), c.lamp.name(), c.onLamp.name()));
    return edit;
}

// Returns without a result; the choice arrives through `picked`. Nothing is called when the sheet
// yields no date.
void pickCalendarDate(QWidget* context, const QString& title, QDate first, QDate last, QDate initial,
                      std::function<void(QDate)> picked) {
    // The builder holds a guarded pointer, which turns null instead of dangling if the context is
    // deleted first.
    QPointer<QWidget> guard(context);
    ui::showFocusSheet<QDate>(
        context,
        [title, first, last, initial, guard](const ui::SheetHandle& handle) -> QWidget* {
            auto* body = new QWidget();
            auto* column = new QVBoxLayout(body);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            column->addWidget(new ui::SheetTitle(title));
            auto* calendar = themedCalendar(guard, first, last, initial);
            calendar->setAccessibleName(title);
            column->addWidget(calendar);
            // The date is read when the button is pressed. The plain calendar pointer holds
            // because the button and the calendar are children of the same body.
            column->addWidget(new ui::PrimaryButton(
                l10n::current()->scheduleOk(),
                [handle, calendar] { handle.close(calendar->selectedDate()); }, ui::FocusIcons::check));
            return body;
        },
        [picked = std::move(picked)](std::optional<QDate> date) {
            if (date && date->isValid() && picked) picked(*date);
        });
}

// Works like pickCalendarDate(), with a time instead of a date and no range to keep to.
void pickTimeOfDay(QWidget* context, const QString& title, QTime initial, std::function<void(QTime)> picked) {
    QPointer<QWidget> guard(context);
    ui::showFocusSheet<QTime>(
        context,
        [title, initial, guard](const ui::SheetHandle& handle) -> QWidget* {
            auto* body = new QWidget();
            auto* column = new QVBoxLayout(body);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            column->addWidget(new ui::SheetTitle(title));
            auto* edit = themedTimeField(guard, initial);
            // The field has no visible label of its own, so the sheet's title also names it for
            // screen readers.
            edit->setAccessibleName(title);
            column->addWidget(edit);
            column->addWidget(new ui::PrimaryButton(
                l10n::current()->scheduleOk(), [handle, edit] { handle.close(edit->time()); },
                ui::FocusIcons::check));
            return body;
        },
        [picked = std::move(picked)](std::optional<QTime> time) {
            // Midnight passes this test: QTime(0, 0) is valid, unlike a default-constructed QTime.
            if (time && time->isValid() && picked) picked(*time);
        });
}

}  // namespace quill::features::plan
