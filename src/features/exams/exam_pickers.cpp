/*
 * Two modal pickers built the same way: each gives showFocusSheet a builder for the sheet's body
 * and a callback for its result. The confirm button closes the sheet with whatever value the field
 * holds at that moment, and the callback hands it on to the caller. The builders capture their
 * arguments by value, so they do not depend on the caller's variables.
 */
#include "features/exams/exam_pickers.h"

#include "l10n/l10n.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/sheet.h"

#include <QCalendarWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace quill::features::exams {

void pickCalendarDate(QWidget* context, const QString& title, QDate first, QDate last, QDate initial,
                      std::function<void(QDate)> picked) {
    ui::showFocusSheet<QDate>(
        context,
        [title, first, last, initial](const ui::SheetHandle& handle) -> QWidget* {
            auto* body = new QWidget();
            auto* column = new QVBoxLayout(body);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            column->addWidget(new ui::SheetTitle(title));
            auto* calendar = new QCalendarWidget();
            calendar->setMinimumDate(first);
            calendar->setMaximumDate(last);
            // std::clamp needs `first` <= `last`; its behaviour is undefined otherwise. With a
            // range of 1 to 30 June, an initial 5 July opens on 30 June.
            calendar->setSelectedDate(std::clamp(initial, first, last));
            calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
            calendar->setGridVisible(false);
            calendar->setFirstDayOfWeek(Qt::Monday);
            column->addWidget(calendar);
            column->addWidget(new ui::PrimaryButton(
                l10n::current()->scheduleOk(),
                [handle, calendar] { handle.close(calendar->selectedDate()); }, ui::FocusIcons::check));
            return body;
        },
        [picked = std::move(picked)](std::optional<QDate> date) {
            // An empty optional means there is no confirmed date to report. `picked` is tested as
            // well, because calling an empty std::function throws.
            if (date && date->isValid() && picked) picked(*date);
        });
}

void pickTimeOfDay(QWidget* context, const QString& title, QTime initial, std::function<void(QTime)> picked) {
    ui::showFocusSheet<QTime>(
        context,
        [title, initial](const ui::SheetHandle& handle) -> QWidget* {
            auto* body = new QWidget();
            auto* column = new QVBoxLayout(body);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            column->addWidget(new ui::SheetTitle(title));
            auto* edit = new QTimeEdit(initial);
            edit->setDisplayFormat(QStringLiteral("HH:mm"));
            edit->setFont(theme::FocusType::numeralSm().font());
            column->addWidget(edit);
            // The handler reads the field when pressed, so it returns the edited time and not
            // `initial`.
            column->addWidget(new ui::PrimaryButton(
                l10n::current()->scheduleOk(), [handle, edit] { handle.close(edit->time()); },
                ui::FocusIcons::check));
            return body;
        },
        [picked = std::move(picked)](std::optional<QTime> time) {
            if (time && time->isValid() && picked) picked(*time);
        });
}

}  // namespace quill::features::exams
