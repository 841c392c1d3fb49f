/*
 * Builds a month calendar and a time field and shows each in a sheet that hands the chosen value
 * to a callback. In the calendar the selected day and the shown month are separate state: a tap on
 * a day sets both, the arrows move only the month, and each change ends in showMonth(), which
 * builds the day grid anew. The sheet functions read the value when the confirm button is tapped,
 * close the sheet with it, and run the callback only for a valid value.
 */
#include "features/common/pickers.h"

#include "features/common/month_arrow.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/buttons.h"
#include "ui/kit_paint.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/sheet.h"
#include "ui/text_paint.h"
#include "util/format.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace quill::features::common {

using theme::Palette;

namespace {

// One day of the month: its number, in a filled circle when chosen.
class DayTarget final : public ui::Pressable {
public:
    DayTarget(QDate date, bool chosen) : m_date(date), m_chosen(chosen) {
        setMinimumSize(40, 40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusRingRadius(-1);
        setButtonFlag(true);
        setSemanticLabel(util::fmtDate(QDateTime(date, QTime(12, 0))));
        ui::setAccessibleSelected(this, chosen);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = theme::FocusContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The circle takes the smaller side less 2, centred: a cell 60 by 40 gives a circle 38
        // wide at x 11, y 1.
        const double d = std::min(width(), height()) - 2.0;
        const QRectF circle((width() - d) / 2, (height() - d) / 2, d, d);
        if (m_chosen) ui::paintBox(p, circle, d / 2, c.focus, c.edge, 1.5);
        const theme::TextStyle& style =
            m_chosen ? theme::FocusType::labelStrong() : theme::FocusType::label();
        const QString text = QString::number(m_date.day());
        const double w = ui::textWidth(style, text);
        ui::drawTextLine(p, style, text,
                         QPointF((width() - w) / 2, (height() - style.lineHeight) / 2),
                         m_chosen ? c.onLamp : c.ink);
    }

private:
    QDate m_date;
    bool m_chosen;
};

QDate monthOf(QDate date) {
    return QDate(date.year(), date.month(), 1);
}

}  // namespace

// The members are set in their declaration order, and the later ones need the earlier: the month
// comes from the clamped selection. A `last` before `first` is raised to `first`, because
// std::clamp needs a lower bound that is not above the upper. With a range from 10 to 20 May, an
// initial 25 May selects 20 May and shows May.
DatePicker::DatePicker(std::shared_ptr<const l10n::AppLocalizations> texts, QDate first, QDate last,
                       QDate initial, QWidget* parent)
    : QWidget(parent),
      m_texts(std::move(texts)),
      m_first(first),
      m_last(std::max(first, last)),
      m_selected(std::clamp(initial, first, std::max(first, last))),
      m_month(monthOf(m_selected)) {
    auto* column = ui::columnLayout(this, 8);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(4, 0, 0, 0);
    header->setSpacing(0);
    m_title = new ui::KitLabel(QString(), theme::FocusType::title(), &Palette::ink);
    m_title->setMaxLines(1);
    ui::setAccessibleRole(m_title, QAccessible::Heading);
    header->addWidget(m_title, 1, Qt::AlignVCenter);
    // The arrows start without a handler; showMonth() gives each its own according to the range.
    m_previous = new MonthArrow(true, m_texts->historyPrevMonth(), {});
    m_next = new MonthArrow(false, m_texts->historyNextMonth(), {});
    header->addWidget(m_previous);
    header->addWidget(m_next);
    column->addLayout(header);

    auto* names = new QHBoxLayout();
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(0);
    for (int d = 1; d <= 7; ++d) {
        // 1 January 2024 was a Monday.
        auto* name =
            new ui::KitLabel(util::weekdayShort(QDateTime(QDate(2024, 1, d), QTime(12, 0))),
                             theme::FocusType::caption(), &Palette::inkSoft);
        name->setMaxLines(1);
        name->setAlignment(Qt::AlignHCenter);
        name->setMinimumWidth(1);
        ui::hideFromAccessibility(name);
        names->addWidget(name, 1);
    }
    column->addLayout(names);

    auto* grid = new QWidget();
    m_grid = new QGridLayout(grid);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(2);
    for (int col = 0; col < 7; ++col) m_grid->setColumnStretch(col, 1);
    column->addWidget(grid);
    showMonth();
}

void DatePicker::pick(QDate date) {
    if (!date.isValid() || date < m_first || date > m_last) return;
    m_selected = date;
    m_month = monthOf(date);
    showMonth();
}

// For a range from 15 March to 10 May, a step back from March gives 1 February, before 1 March,
// and is ignored; May is still reached, because whole months are compared by their first day. The
// selection stays as it is.
void DatePicker::moveMonth(int delta) {
    const QDate target = m_month.addMonths(delta);
    if (target < monthOf(m_first) || target > monthOf(m_last)) return;
    m_month = target;
    showMonth();
}

void DatePicker::showMonth() {
    // Read before the grid is emptied, since hiding the focused day moves the focus away.
    const bool hadFocus = focusWidget() && isAncestorOf(focusWidget());
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // A tap on a day leads here through pick(), so the tapped widget may still be running
            // its handler and cannot be deleted at once.
            w->deleteLater();
        }
        delete item;
    }
    m_title->setText(m_texts->historyCalendarLabel(util::monthName(m_month.month()),
                                                   QString::number(m_month.year())));
    const bool back = m_month > monthOf(m_first);
    const bool forward = m_month < monthOf(m_last);
    // At either end of the range the arrow gets an empty handler, as there is no month to move to.
    m_previous->setOnTap(back ? std::function<void()>([this] { moveMonth(-1); }) : nullptr);
    m_next->setOnTap(forward ? std::function<void()>([this] { moveMonth(1); }) : nullptr);
    const int lead = m_month.dayOfWeek() - 1;  // Monday first
    ui::Pressable* chosen = nullptr;
    for (int day = 1; day <= m_month.daysInMonth(); ++day) {
        const QDate date(m_month.year(), m_month.month(), day);
        auto* target = new DayTarget(date, date == m_selected);
        // Days outside the range are drawn dimmed and take no taps.
        if (date >= m_first && date <= m_last) target->setOnTap([this, date] { pick(date); });
        // May 2024 began on a Wednesday: dayOfWeek 3 gives lead 2, so the 1st lands in row 0,
        // column 2, and the 6th in cell 7, which is row 1, column 0.
        const int cell = lead + day - 1;
        m_grid->addWidget(target, cell / 7, cell % 7);
        if (date == m_selected) chosen = target;
    }
    // Only a month that contains the selected day has a target to focus; for another month nothing
    // is focused here.
    if (hadFocus && chosen) chosen->setFocus(Qt::TabFocusReason);
}

// The colours are read from the context's theme once, here, and written into the style sheet as
// fixed names, so a later theme change does not reach this field by itself.
QTimeEdit* themedTimeField(QWidget* context, QTime initial) {
    const Palette& c = theme::FocusContext::c(context);
    auto* edit = new QTimeEdit(initial);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit->setWrapping(true);
    edit->setAlignment(Qt::AlignCenter);
    edit->setMinimumHeight(64);
    edit->setStyleSheet(
        QStringLiteral(
            "QTimeEdit { background: %1; color: %2; border: 1.5px solid %3; border-radius: 12px;"
            " padding: 8px 12px; font-size: 28px; selection-background-color: %4;"
            " selection-color: %5; }"
            "QTimeEdit:focus { border: 2px solid %2; }")
            .arg(c.sunken.name(), c.ink.name(), c.lineStrong.name(), c.lamp.name(),
                 c.onLamp.name()));
    return edit;
}

void pickCalendarDate(QWidget* context, std::shared_ptr<const l10n::AppLocalizations> texts,
                      const QString& title, QDate first, QDate last, QDate initial,
                      std::function<void(QDate)> picked) {
    QPointer<QWidget> guard(context);
    ui::showFocusSheet<QDate>(
        context,
        [texts, title, first, last, initial, guard](const ui::SheetHandle& handle) -> QWidget* {
            auto* body = new QWidget();
            auto* column = ui::columnLayout(body, 12);
            column->addWidget(new ui::SheetTitle(title));
            auto* calendar = new DatePicker(texts, first, last, initial);
            calendar->setAccessibleName(title);
            column->addWidget(calendar);
            column->addWidget(new ui::PrimaryButton(
                texts->scheduleOk(), [handle, calendar] { handle.close(calendar->selectedDate()); },
                ui::FocusIcons::check));
            return body;
        },
        [picked = std::move(picked)](std::optional<QDate> date) {
            if (date && date->isValid() && picked) picked(*date);
        });
}

void pickTimeOfDay(QWidget* context, const l10n::AppLocalizations& texts, const QString& title,
                   QTime initial, std::function<void(QTime)> picked) {
    QPointer<QWidget> guard(context);
    // The label is copied now, so that the builder holds no reference to `texts`, which belongs to
    // the caller.
    const QString ok = texts.scheduleOk();
    ui::showFocusSheet<QTime>(
        context,
        [ok, title, initial, guard](const ui::SheetHandle& handle) -> QWidget* {
            auto* body = new QWidget();
            auto* column = ui::columnLayout(body, 12);
            column->addWidget(new ui::SheetTitle(title));
            // The field takes its colours from the widget that opened the sheet, not from the
            // sheet's body, which has no parent yet.
            auto* edit = themedTimeField(guard, initial);
            edit->setAccessibleName(title);
            column->addWidget(edit);
            column->addWidget(new ui::PrimaryButton(
                ok, [handle, edit] { handle.close(edit->time()); }, ui::FocusIcons::check));
            return body;
        },
        [picked = std::move(picked)](std::optional<QTime> time) {
            if (time && time->isValid() && picked) picked(*time);
        });
}

}  // namespace quill::features::common
