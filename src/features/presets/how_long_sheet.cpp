/*
 * Asks how long a preset should run and then starts it. startWithLength is the entry: with no
 * lengths to offer it starts the stored document directly, otherwise it waits for the sheet to
 * close with a plan. Inside the sheet, each pick goes to the model first and refresh then copies
 * the model's state into the widgets. The end time picker is a second sheet opened from the first,
 * whose result comes back through a coroutine.
 */
#include "features/presets/how_long_sheet.h"

#include "features/common/shared_views.h"
#include "features/run/start_session.h"
#include "l10n/texts_entry.h"
#include "theme/focus_context.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rhythm_strip.h"
#include "ui/sheet.h"
#include "ui/strip_model.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace quill::features::presets {

using theme::FocusContext;
using theme::Palette;
namespace type = theme::FocusType;

namespace {

// The time field in the kit's look: the sunken fill and the strong outline of a
// text field, the numeral style, no platform frame.
QString fieldStyle(const Palette& c) {
    // The ink colour, %2, serves both the text and the focused border. The step buttons get no
    // width, which leaves the whole field to the time.
    return QStringLiteral(
               "QTimeEdit { background: %1; color: %2; border: 1.5px solid %3; border-radius: 12px;"
               " padding: 8px 12px; font-size: 28px; selection-background-color: %4;"
               " selection-color: %5; }"
               "QTimeEdit:focus { border: 2px solid %2; }"
               "QTimeEdit::up-button, QTimeEdit::down-button { width: 0; border: none; }")
        .arg(c.sunken.name(), c.ink.name(), c.lineStrong.name(), c.lamp.name(), c.onLamp.name());
}

}  // namespace

// ---------------------------------------------------------------------------
// The end time dialog

EndTimeSheet::EndTimeSheet(const l10n::AppLocalizations& t, QTime initial, const QLocale& locale,
                           std::function<void(std::optional<QTime>)> done, QWidget* parent)
    : QWidget(parent), m_done(std::move(done)) {
    const auto* texts = &t;
    auto* column = ui::columnLayout(this, 16);
    column->addWidget(new ui::SheetTitle(texts->presetEndBy()));

    m_field = new QTimeEdit(initial);
    m_field->setLocale(locale);
    m_field->setDisplayFormat(endTimeFormat(locale));
    m_field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Stepping past the last value continues at the first instead of stopping there.
    m_field->setWrapping(true);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setAccessibleName(texts->presetEndBy());
    m_field->setStyleSheet(fieldStyle(FocusContext::c(parent)));
    m_field->setMinimumHeight(64);
    column->addWidget(m_field);

    column->addWidget(new ui::PrimaryButton(
        texts->scheduleOk(), [this] { confirm(); }, ui::FocusIcons::check));
    auto* cancelButton = new ui::QuietButton(texts->commonCancel(), [this] { cancel(); });
    cancelButton->setExpand(true);
    column->addWidget(cancelButton);
}

// Only reports the time; closing the sheet is left to the callback, as pickEndTime does through
// its handle.
void EndTimeSheet::confirm() {
    if (m_done) m_done(m_field->time());
}

void EndTimeSheet::cancel() {
    if (m_done) m_done(std::nullopt);
}

QCoro::Task<std::optional<QTime>> pickEndTime(QWidget* context,
                                              std::shared_ptr<const l10n::AppLocalizations> texts,
                                              QTime initial) {
    // The builder is made before the wait: a temporary inside a co_await
    // expression is destroyed twice by this compiler.
    const ui::SheetBuilder build = [texts, initial](const ui::SheetHandle& handle) -> QWidget* {
        // The captured shared pointer keeps the catalogue alive until the sheet is built; the
        // constructor only borrows it.
        return new EndTimeSheet(*texts, initial, QLocale::system(),
                                [handle](std::optional<QTime> t) {
                                    // A cancelled dialog must dismiss without a value, so that the
                                    // waiting caller receives an empty optional and keeps the
                                    // earlier choice.
                                    if (t)
                                        handle.close(*t);
                                    else
                                        handle.dismiss();
                                });
    };
    co_return co_await ui::awaitFocusSheet<QTime>(context, build);
}

// ---------------------------------------------------------------------------
// The "How long today?" sheet

HowLongSheet::HowLongSheet(std::shared_ptr<const l10n::AppLocalizations> catalogue,
                           const state::StoredPreset& preset, const std::vector<int64_t>& choices,
                           state::ClockFn clock, std::function<void(JsonPtr)> onStart,
                           QWidget* parent)
    : QWidget(parent),
      m_texts(std::move(catalogue)),
      m_model(preset.definitionPtr(), preset.name(), choices),
      m_clock(std::move(clock)),
      m_onStart(std::move(onStart)) {
    // Reads the member because the catalogue parameter was moved from in the initializer list and
    // is null by now.
    const auto& texts = m_texts;
    auto* column = ui::columnLayout(this, 16);
    column->addWidget(
        new ui::SheetTitle(texts->presetHowLong(),
                           texts->presetHowLongSubtitle(QString::fromStdString(preset.name()))));

    auto* pills = new QWidget();
    auto* flow = new ui::FlowLayout(8, 8, false, pills);
    for (int64_t seconds : m_model.lengths()) {
        auto* pill = new ui::Pill(util::fmtShort(static_cast<double>(seconds)), false,
                                  [this, seconds] { pickLength(seconds); });
        // Pill i stands for lengths()[i], and refresh relies on this. The model fills that list
        // once, in its constructor, so the two stay aligned.
        m_pills.push_back(pill);
        flow->addWidget(pill);
    }
    m_endPill = new ui::Pill(texts->presetEndByPick(), false, [this] { openEndPicker(); });
    flow->addWidget(m_endPill);
    flow->addWidget(new ui::InfoButton(texts->infoEndByTitle(), texts->infoEndByBody()));
    column->addWidget(pills);

    m_strip = new ui::RhythmStrip();
    m_strip->setOptions({.size = ui::StripSize::run});
    column->addWidget(m_strip);

    m_caption = new ui::KitLabel(QString(), type::caption(), &Palette::inkSoft);
    column->addWidget(m_caption);

    // Label and handler stay empty here; the refresh below sets both. It has to come last, since
    // it touches every widget made above.
    m_startButton = new ui::PrimaryButton(QString(), {}, ui::FocusIcons::play);
    column->addWidget(m_startButton);
    refresh();
}

QString HowLongSheet::captionText() const {
    return m_caption->text();
}

void HowLongSheet::pickLength(int64_t seconds) {
    m_model.pickLength(seconds);
    refresh();
}

void HowLongSheet::applyEnd(QTime time) {
    // The model fits between the present moment and the chosen time, so the clock is read at the
    // pick and not when the sheet opened.
    m_model.pickEnd(time, m_clock());
    refresh();
}

void HowLongSheet::start() {
    JsonPtr plan = m_model.startPlan(m_clock());
    // Fitting again may find that no room is left. Refreshing first shows that in the caption and
    // the button, and the sheet then stays open because there is no plan to hand on. It also comes
    // before the callback, which closes the sheet.
    refresh();
    if (plan && m_onStart) m_onStart(std::move(plan));
}

void HowLongSheet::openEndPicker() {
    // Further taps are ignored while a picker is open; the coroutine clears the flag after either
    // outcome.
    if (m_picking) return;
    m_picking = true;
    QPointer<HowLongSheet> self(this);
    // Takes parameters instead of captures: a coroutine copies its parameters into its own frame,
    // while captures live in the lambda object, which is gone once this method returns.
    auto pick = [](QPointer<HowLongSheet> self, std::shared_ptr<const l10n::AppLocalizations> texts,
                   QTime initial) -> QCoro::Task<> {
        // Held in a named variable and moved into the wait, so that no temporary task appears
        // inside the co_await expression.
        auto picking = pickEndTime(self, std::move(texts), initial);
        const std::optional<QTime> time = co_await std::move(picking);
        // The sheet may have been destroyed while the picker was open, so this check must come
        // before any member is touched.
        if (!self) co_return;
        self->m_picking = false;
        if (time) self->applyEnd(*time);
    };
    common::launch(this, pick(self, m_texts, m_model.initialEndTime(m_clock())));
}

void HowLongSheet::refresh() {
    const auto& texts = m_texts;
    for (int i = 0; i < m_pills.size(); ++i)
        m_pills[i]->setSelected(m_model.selected(m_model.lengths()[static_cast<size_t>(i)]));
    // At most one kind of pill is lit: the model reports no length as selected while an end time
    // is set.
    m_endPill->setSelected(m_model.endTime().has_value());
    m_endPill->setLabel(m_model.endPillLabel(*texts));
    const auto& timeline = m_model.planTimeline();
    // Without a timeline the strip keeps the model it had.
    if (timeline)
        m_strip->setModel(
            std::make_shared<const ui::StripModel>(ui::StripModel::fromTimeline(*timeline)));
    m_caption->setText(m_model.caption(*texts));
    m_startButton->setLabel(texts->presetStartTotal(common::totalLabel(*texts, timeline)));
    // While the end time leaves no room the handler is emptied, so a tap cannot reach start().
    if (m_model.startEnabled())
        m_startButton->setOnTap([this] { start(); });
    else
        m_startButton->setOnTap({});
}

// The preset and navigation are taken by value and live in the coroutine's frame across the waits.
// The container is only a reference and must outlive the whole run.
QCoro::Task<> startWithLength(QWidget* context, platform::ProviderContainer& container,
                              common::Navigation navigation, state::StoredPreset preset) {
    QPointer<QWidget> screen(context);
    const std::vector<int64_t> choices = offeredLengths(preset.definitionPtr());
    JsonPtr document = preset.definitionPtr();
    if (!choices.empty()) {
        const state::ClockFn clock = container.read(state::clockProvider);
        const auto texts = container.read(l10n::textsProvider);
        // The builder is made before the wait: a temporary inside a co_await
        // expression is destroyed twice by this compiler.
        const ui::SheetBuilder build = [texts, preset, choices,
                                        clock](const ui::SheetHandle& handle) -> QWidget* {
            return new HowLongSheet(texts, preset, choices, clock,
                                    [handle](JsonPtr plan) { handle.close(std::move(plan)); });
        };
        const std::optional<JsonPtr> chosen = co_await ui::awaitFocusSheet<JsonPtr>(context, build);
        // Ends without a session when the sheet was dismissed or closed with a null plan.
        if (!chosen || !*chosen) co_return;
        document = *chosen;
    }
    // The screen may have gone while the sheet was up, and the session start below needs it.
    if (!screen) co_return;
    // Named locals stay in the coroutine's frame until startSession has finished, so whatever it
    // refers to remains valid across its own waits.
    const Json plan = *document;
    const std::string name = preset.name();
    const std::optional<std::string> id = preset.id();
    co_await run::startSession(screen, container, navigation, plan, name, id);
}

}  // namespace quill::features::presets
