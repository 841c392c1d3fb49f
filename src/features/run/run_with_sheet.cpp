/*
 * Lets the user adjust a preset's parameters and answers the document with those values filled in.
 * One JSON object of current values is the shared state: the constructor seeds it from the
 * defaults, the controls write to it, and refresh() resolves and expands the document after a
 * change to update the preview and the start button. Steppers and pills write through setValue(),
 * which also rebuilds their row, while text inputs store directly. askKnobs() puts all of this in
 * a sheet that closes with the resolved document.
 */
#include "features/run/run_with_sheet.h"

#include "editing/document_edits.h"
#include "engine/duration.h"
#include "engine/expand.h"
#include "features/common/layout_helpers.h"
#include "features/common/shared_views.h"
#include "l10n/l10n.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rhythm_strip.h"
#include "ui/sheet.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace quill::features::run {

using theme::Palette;
namespace type = theme::FocusType;

namespace {

// Gives the fallback for a null bound, a duration the engine cannot parse and a count that is not
// an integer. A count maximum of 7.5 therefore ends up as 100 in countRange().
int64_t boundOr(const Json& value, bool duration, int64_t fallback) {
    if (value.is_null()) return fallback;
    try {
        if (duration) return engine::parseDuration(value);
        if (value.is_number_integer()) return value.get<int64_t>();
    } catch (const engine::SeqError&) {
    }
    return fallback;
}

// A value that does not parse counts as 0 so that the row can still be drawn. Within the default
// range of 60 to 86400 such a row offers only the step up.
int64_t currentSeconds(const Json& value) {
    try {
        return engine::parseDuration(value);
    } catch (const engine::SeqError&) {
        return 0;
    }
}

// A fraction is cut toward zero, so 2.9 becomes 2. Null and text give 0.
int64_t currentCount(const Json& value) {
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number()) return static_cast<int64_t>(value.get<double>());
    return 0;
}

}  // namespace

KnobRange durationRange(const engine::Param& param) {
    return {boundOr(param.min, true, 60), boundOr(param.max, true, 86400)};
}

KnobRange countRange(const engine::Param& param) {
    return {boundOr(param.min, false, 1), boundOr(param.max, false, 100)};
}

int64_t stepDuration(int64_t current, int direction, const KnobRange& range) {
    // std::clamp is undefined when its low bound exceeds its high one, so the high bound is raised
    // to at least the minimum. A range of 600 to 300 then always yields 600.
    return std::clamp(editing::stepLength(current, direction), range.min,
                      std::max(range.min, range.max));
}

// m_params is read from the member m_document, because the parameter has already been moved from;
// this relies on m_document being declared before m_params. Bad declarations make paramsOf() throw
// out of the constructor.
RunWithSheet::RunWithSheet(std::shared_ptr<const l10n::AppLocalizations> catalogue, QString name,
                           Json document, std::function<void(JsonPtr)> onStart, QWidget* parent)
    : QWidget(parent),
      m_texts(std::move(catalogue)),
      m_name(std::move(name)),
      m_document(std::move(document)),
      m_onStart(std::move(onStart)),
      m_params(engine::paramsOf(m_document)) {
    const auto& texts = m_texts;
    for (const engine::Param& p : m_params) {
        Json v = p.defaultValue;
        // Defaults take the form the controls write: missing text becomes an empty string, and a
        // duration given as a number of seconds becomes a duration text. Other values stay as
        // declared.
        if (p.type == "text" && v.is_null()) v = "";
        if (p.type == "duration" && v.is_number()) v = engine::formatDuration(v.get<int64_t>());
        m_values[p.key] = v;
    }

    auto* column = ui::columnLayout(this, 16);
    column->addWidget(new ui::SheetTitle(texts->runWithTitle(m_name), texts->runWithSubtitle()));

    auto* controls = new QWidget();
    m_controls = ui::columnLayout(controls, 12);
    // Each control gets a holder that keeps its place in the column while setValue() swaps the
    // content. The holders are stored in parameter order, since setValue() uses one index for
    // m_params and m_slots.
    for (const engine::Param& p : m_params) {
        auto* holder = new QWidget();
        auto* l = ui::columnLayout(holder, ui::kStyleSpacing);
        l->addWidget(buildControl(p));
        m_slots.push_back(holder);
        m_controls->addWidget(holder);
    }
    column->addWidget(controls);

    m_preview = new ui::RhythmStrip();
    m_preview->setOptions({.size = ui::StripSize::run});
    column->addWidget(m_preview);

    m_start = new ui::PrimaryButton(texts->runWithStart(), {}, ui::FocusIcons::play);
    column->addWidget(m_start);
    // Must come after the preview and the start button are created, as it updates both.
    refresh();
}

QWidget* RunWithSheet::control(int index) const {
    return m_slots.at(static_cast<size_t>(index));
}

void RunWithSheet::setValue(const std::string& key, Json value) {
    m_values[key] = std::move(value);
    // Rebuild the steppers and pills of the parameter that changed; text fields
    // keep their editor (and its focus and cursor).
    for (size_t i = 0; i < m_params.size(); ++i) {
        const engine::Param& p = m_params[i];
        // Text with choices is rebuilt too, because pills receive their selected state when they
        // are made.
        if (p.key != key || (p.type == "text" && !p.choices)) continue;
        QLayout* l = m_slots[i]->layout();
        common::clearLayout(l);
        l->addWidget(buildControl(p));
    }
    refresh();
}

// The type is tested before the choices, so a duration or count that also lists choices still gets
// a stepper. Any other parameter without choices gets a text input.
QWidget* RunWithSheet::buildControl(const engine::Param& param) {
    if (param.type == "duration" || param.type == "count") return stepperRow(param);
    if (param.choices) return choicePills(param);
    auto* box = new QWidget();
    auto* l = ui::columnLayout(box, 6);
    l->addWidget(
        new ui::KitLabel(QString::fromStdString(param.label), type::body(), &Palette::ink));
    const std::string key = param.key;
    auto* input = new ui::FocusInput({.maxLength = 80}, [this, key](const QString& text) {
        // Only the stored value is trimmed; the editor keeps a trailing space, so the user can go
        // on to the next word.
        m_values[key] = text.trimmed().toStdString();
        refresh();
    });
    const Json& v = m_values[param.key];
    input->setText(v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString());
    input->setAccessibleName(QString::fromStdString(param.label));
    l->addWidget(input);
    return box;
}

// Each callback holds the value the row was built with, so it stays correct only because
// setValue() builds a new row after every step. At a bound the callback is left empty: a count of
// 5 with maximum 5 can only go down.
QWidget* RunWithSheet::stepperRow(const engine::Param& param) {
    const std::string key = param.key;
    const QString label = QString::fromStdString(param.label);
    std::function<void()> less, more;
    QString shown;
    if (param.type == "duration") {
        const KnobRange range = durationRange(param);
        const int64_t current = currentSeconds(m_values[key]);
        shown = util::fmtDuration(static_cast<double>(current));
        // A value below the range can only go up, and the clamp in stepDuration() brings it
        // inside: 30 s with a minimum of 60 steps to at least 60.
        if (range.min < current)
            less = [this, key, current, range] {
                setValue(key, engine::formatDuration(stepDuration(current, -1, range)));
            };
        if (current < range.max)
            more = [this, key, current, range] {
                setValue(key, engine::formatDuration(stepDuration(current, +1, range)));
            };
    } else {
        const KnobRange range = countRange(param);
        const int64_t current = currentCount(m_values[key]);
        shown = QString::number(current);
        // The strict comparisons keep a step of one from passing the bound it moves toward, so no
        // clamp is needed.
        if (range.min < current) less = [this, key, current] { setValue(key, current - 1); };
        if (current < range.max) more = [this, key, current] { setValue(key, current + 1); };
    }
    auto* row = new QWidget();
    auto* l = ui::rowLayout(row, ui::kStyleSpacing);
    auto* name = new ui::KitLabel(label, type::body(), &Palette::ink);
    // With the Ignored policy the label's own width does not count in the layout, so a long name
    // takes what the stepper leaves instead of widening the row.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->addWidget(name, 1, Qt::AlignVCenter);
    l->addWidget(new ui::FocusStepper(shown, std::move(less), std::move(more), label), 0,
                 Qt::AlignVCenter);
    return row;
}

QWidget* RunWithSheet::choicePills(const engine::Param& param) {
    auto* box = new QWidget();
    auto* l = ui::columnLayout(box, 8);
    l->addWidget(
        new ui::KitLabel(QString::fromStdString(param.label), type::body(), &Palette::ink));
    auto* pills = new QWidget();
    auto* flow = new ui::FlowLayout(8, 8, false, pills);
    const Json& v = m_values[param.key];
    const std::string key = param.key;
    for (const std::string& choice : *param.choices) {
        // No pill is selected when the value is null or not among the choices.
        const bool selected = v.is_string() && v.get<std::string>() == choice;
        flow->addWidget(new ui::Pill(QString::fromStdString(choice), selected,
                                     [this, key, choice] { setValue(key, choice); }));
    }
    l->addWidget(pills);
    return box;
}

void RunWithSheet::refresh() {
    const auto& texts = m_texts;
    // Both results are cleared first, so refused values cannot leave an earlier plan ready to
    // start.
    m_resolved = nullptr;
    m_timeline.reset();
    try {
        JsonPtr resolved = engine::resolveParams(m_document, m_values);
        m_timeline = engine::expand(*resolved);
        // Set only after expand() has succeeded: a document that resolves but does not expand is
        // never offered for start.
        m_resolved = std::move(resolved);
    } catch (const engine::SeqError&) {
        // Values the engine refuses: no preview, no start, no message.
    }
    if (m_timeline) {
        m_preview->setModel(
            std::make_shared<const ui::StripModel>(ui::StripModel::fromTimeline(*m_timeline)));
        m_preview->show();
        m_start->setLabel(texts->runWithStartTotal(common::totalLabel(*texts, &*m_timeline)));
        // Reads m_resolved at the moment of the tap, so it hands over the document of the latest
        // refresh.
        m_start->setOnTap([this] {
            if (m_resolved && m_onStart) m_onStart(m_resolved);
        });
    } else {
        m_preview->hide();
        m_start->setLabel(texts->runWithStart());
        // Removes the earlier handler, so start has nothing to call until the values expand again.
        m_start->setOnTap({});
    }
}

// Being a coroutine, it delivers the SeqError of bad declarations where the caller awaits it.
QCoro::Task<std::optional<JsonPtr>> askKnobs(QWidget* context,
                                             std::shared_ptr<const l10n::AppLocalizations> texts,
                                             QString name, Json document) {
    // Check the declarations before anything is shown.
    (void)engine::paramsOf(document);
    // A named builder: a temporary inside the awaited call is not safe with this
    // compiler's coroutines.
    ui::SheetBuilder builder = [texts, name, document](const ui::SheetHandle& handle) -> QWidget* {
        return new RunWithSheet(texts, name, document,
                                [handle](JsonPtr resolved) { handle.close(resolved); });
    };
    std::optional<JsonPtr> answer =
        co_await ui::awaitFocusSheet<JsonPtr>(context, std::move(builder));
    co_return answer;
}

}  // namespace quill::features::run
