/*
 * Lays out the full-screen break page once in the constructor, then refreshes it through setValues
 * with the run and its state. The last run and state are kept, so that setTexts can redo the texts
 * that depend on them after a change of language. The buttons and a double Escape call the
 * supplied actions, and exceptions from these stop here. The background is painted by hand from
 * the theme and the tint of the current period.
 */
#include "desktop/break_screen.h"

#include "desktop/tray_menu.h"
#include "theme/focus_context.h"
#include "theme/theme.h"
#include "ui/buttons.h"
#include "ui/flow_layout.h"
#include "ui/label.h"
#include "ui/rhythm_strip.h"
#include "ui/scroll_area.h"
#include "ui/strip_model.h"
#include "util/format.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quill::desktop {

BreakScreen::BreakScreen(Actions actions, std::function<double()> wallClock,
                         std::shared_ptr<const l10n::AppLocalizations> catalogue, QWidget* parent)
    : QWidget(parent),
      m_actions(std::move(actions)),
      m_wallClock(std::move(wallClock)),
      m_texts(std::move(catalogue)) {
    setObjectName(QStringLiteral("BreakScreen"));
    setFocusPolicy(Qt::StrongFocus);
    const auto& texts = m_texts;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* scroll = new ui::ScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    // The scroll area and its holder fill no background of their own, so the glow drawn by
    // paintEvent shows through them.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* holder = new QWidget();
    holder->setAutoFillBackground(false);
    scroll->setWidget(holder);
    auto* centre = new QHBoxLayout(holder);
    auto* columnWidget = new QWidget(holder);
    columnWidget->setMaximumWidth(560);
    centre->addStretch(1);
    // A stretch of 100 against 1 on each side gives the column nearly all the width until its cap
    // of 560; beyond that the side stretches share the rest and keep it centred.
    centre->addWidget(columnWidget, 100);
    centre->addStretch(1);
    auto* column = new QVBoxLayout(columnWidget);
    column->setSpacing(16);
    column->addStretch(1);
    m_period = new ui::KitLabel(QString(), theme::FocusType::kindLabel(),
                                &theme::Palette::shortBreakInk, columnWidget);
    m_period->setAlignment(Qt::AlignHCenter);
    m_clock = new ui::KitLabel(QString(), theme::FocusType::numeralXl(300), &theme::Palette::ink,
                               columnWidget);
    m_clock->setAlignment(Qt::AlignHCenter);
    m_standUp = new ui::KitLabel(texts->breakScreenStandUp(), theme::FocusType::title(),
                                 &theme::Palette::ink, columnWidget);
    m_standUp->setAlignment(Qt::AlignHCenter);
    m_strip = new ui::RhythmStrip(columnWidget);
    ui::StripOptions options;
    options.size = ui::StripSize::run;
    m_strip->setOptions(options);
    QPointer<BreakScreen> self(this);
    // Builds a click handler from a pointer to a member of Actions, so the action is looked up at
    // the click and not when the button is made. The handler holds the screen weakly and does
    // nothing once it is gone.
    auto guard = [self](std::function<void()> BreakScreen::Actions::*member) {
        return [self, member] {
            if (!self) return;
            try {
                // A copy is called, so the function stays alive even if the action destroys this
                // screen. An unset action is skipped.
                const auto action = self->m_actions.*member;
                if (action) action();
            } catch (...) {
            }
        };
    };
    m_skip = new ui::SecondaryButton(texts->runSkipBreak(), guard(&Actions::skip),
                                     ui::FocusIcons::skip, columnWidget);
    m_later = new ui::QuietButton(texts->breakScreenLater(), guard(&Actions::later), columnWidget);
    auto* buttons = new ui::FlowLayout(12, 8);
    buttons->addWidget(m_skip);
    buttons->addWidget(m_later);
    auto* buttonRow = new QHBoxLayout();
    buttonRow->addStretch(1);
    buttonRow->addLayout(buttons);
    buttonRow->addStretch(1);
    m_esc = new ui::KitLabel(texts->breakScreenEsc(), theme::FocusType::caption(),
                             &theme::Palette::inkSoft, columnWidget);
    m_esc->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_period);
    column->addWidget(m_clock);
    column->addWidget(m_standUp);
    column->addWidget(m_strip);
    column->addLayout(buttonRow);
    column->addWidget(m_esc);
    column->addStretch(1);
    // Passing this as the context ends the connection together with the widget.
    connect(&theme::FocusContext::instance(), &theme::FocusContext::themeChanged, this,
            [this] { update(); });
}

BreakScreen::~BreakScreen() = default;

void BreakScreen::setTexts(std::shared_ptr<const l10n::AppLocalizations> texts) {
    // Without new texts the current ones stay, and the same catalogue again causes no work.
    if (!texts || texts == m_texts) return;
    m_texts = std::move(texts);
    m_standUp->setText(m_texts->breakScreenStandUp());
    m_skip->setLabel(m_texts->runSkipBreak());
    m_later->setLabel(m_texts->breakScreenLater());
    m_esc->setText(m_texts->breakScreenEsc());
    // The period's name and the clock's spoken line with the next values.
    if (m_run && m_state) setValues(m_run, *m_state);
}

QString BreakScreen::clockText() const {
    return m_clock->text();
}
QWidget* BreakScreen::skipButton() const {
    return m_skip;
}
QWidget* BreakScreen::laterButton() const {
    return m_later;
}

// Asks for the focus at once and again on the next turn of the event loop, after whatever is
// pending has had its chance to move it. The second request is dropped if the screen was hidden or
// destroyed by then.
void BreakScreen::takeFocus() {
    setFocus(Qt::OtherFocusReason);
    QPointer<BreakScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible()) self->setFocus(Qt::OtherFocusReason);
    });
}

// The run must not be null, since it is dereferenced right away. Both values are stored before the
// period is looked up, so they are kept even when there is no current period; in that case the
// labels, strip and tint stay as they were.
void BreakScreen::setValues(std::shared_ptr<const run::ActiveRun> run,
                            const engine::RunState& state) {
    m_run = std::move(run);
    m_state = state;
    const engine::Period* period = currentPeriod(*m_run, state);
    if (!period) return;
    const auto& texts = m_texts;
    const QString name = displayName(*texts, *period);
    m_period->setText(name);
    m_period->setColorRole(period->kind == "long-break"    ? &theme::Palette::longBreakInk
                           : period->kind == "short-break" ? &theme::Palette::shortBreakInk
                                                           : &theme::Palette::focusInk);
    m_clock->setText(clockLine(*m_run, state));
    m_clock->setAccessibleName(texts->runLeftIn(util::fmtDuration(state.remaining), name));
    // Compares the run objects by pointer: as long as the same run is passed, the strip keeps its
    // model and only its position moves.
    if (m_stripRun != m_run) {
        m_stripRun = m_run;
        m_strip->setModel(std::make_shared<const ui::StripModel>(
            ui::StripModel::fromTimeline(m_run->timeline())));
    }
    // The elapsed time is capped at the duration so that the mark stops at the end of the period:
    // with start 1500, duration 300 and elapsed 320 it stands at 1800, not 1820.
    m_strip->setNow(static_cast<double>(period->start) + std::min(state.elapsed, state.duration));
    const theme::KindStyle kind =
        theme::PaletteKinds::period(theme::FocusContext::c(this), period->kind, period->color);
    // The tint is used only by paintEvent, so the whole screen is repainted just when it changes,
    // not on each new clock value.
    if (kind.tint != m_tint) {
        m_tint = kind.tint;
        update();
    }
}

// Closes on two Escape presses less than two seconds apart: 10.0 and 11.5 close, 10.0 and 12.0 do
// not. Auto-repeat is passed on to QWidget, so holding the key down does not count as a second
// press.
void BreakScreen::keyPressEvent(QKeyEvent* event) {
    if (event->isAutoRepeat() || event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    const double now = m_wallClock ? m_wallClock() : 0;
    const bool twice = m_lastEscape && now - *m_lastEscape < 2.0;
    // Updated on every press, so each one is measured against the press just before it.
    m_lastEscape = now;
    event->accept();
    if (twice && m_actions.close) {
        try {
            m_actions.close();
        } catch (...) {
        }
    }
}

void BreakScreen::paintEvent(QPaintEvent*) {
    const theme::Palette& c = theme::FocusContext::c(this);
    QPainter p(this);
    p.fillRect(rect(), c.bg);
    // An invalid tint leaves the plain background.
    if (m_tint.isValid()) {
        const double shorter = std::min(width(), height());
        // The centre lies an eighth of the height below the bottom edge, so only the upper part of
        // the glow is seen. At 800 by 600 it is at (400, 675) with a radius of 660, and the glow
        // fades out at y = 15.
        const QPointF centre(width() / 2.0, height() + height() / 8.0);
        QRadialGradient glow(centre, 1.1 * shorter);
        QColor clear = m_tint;
        // The outer stop is the same colour at zero alpha, which lets the glow run out into the
        // background.
        clear.setAlphaF(0);
        glow.setColorAt(0, m_tint);
        glow.setColorAt(1, clear);
        p.fillRect(rect(), glow);
    }
}

}  // namespace quill::desktop
