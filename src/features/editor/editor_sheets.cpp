/*
 * Builds the editor's sheets and turns what is picked in them into one answer. In the rebuilding
 * sheets a control calls a setter, the setter changes a field and ends with rebuild(), and
 * rebuild() asks section() for fresh widgets that show the new values. The two target sheets lay
 * themselves out once in their constructors and answer on the first tap. No sheet closes itself:
 * it calls its done callback, and for the target sheets the coroutines at the end bind that
 * callback to the sheet handle and wait for the value. A derived constructor has to fill whatever
 * section() reads before it calls setUp(), which draws at once.
 */
#include "features/editor/editor_sheets.h"

#include "editing/document_edits.h"
#include "engine/duration.h"
#include "features/common/layout_helpers.h"
#include "features/editor/editor_views.h"
#include "l10n/l10n.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/focus_icons.h"
#include "ui/input.h"
#include "ui/kit_paint.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/pressable.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/strip_model.h"
#include "util/format.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace quill::features::editor {

using theme::Palette;

namespace {

// Document strings are std::string in UTF-8, while labels and translations take QString.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

using ui::flow;

// Gives back the action, or an empty function when it is not allowed. The steppers get the empty
// one for a direction in which the form has reached its limit.
std::function<void()> when(bool enabled, std::function<void()> action) {
    return enabled ? std::move(action) : std::function<void()>();
}

QString len(int64_t seconds) {
    return util::fmtDuration(static_cast<double>(seconds));
}

}  // namespace

// ---- RebuildingSheet

RebuildingSheet::RebuildingSheet(std::shared_ptr<const l10n::AppLocalizations> texts,
                                 QWidget* parent)
    : QWidget(parent), m_texts(std::move(texts)) {
    m_column = ui::columnLayout(this, 16);
}

// Puts one holder per section into the column and the fixed widget, if there is one, right after
// it. Fixed widgets are siblings of the holders, so clearing a holder leaves them and their typed
// text alone. Call it from the derived constructor: it reaches section(), which is still pure
// virtual while the base constructor runs.
void RebuildingSheet::setUp(int parts, const QList<QWidget*>& fixed) {
    for (int i = 0; i < parts; ++i) {
        auto* holder = new QWidget();
        ui::columnLayout(holder, 16);
        m_sections.push_back(holder);
        m_column->addWidget(holder);
        // `fixed` may be shorter than `parts` or hold nulls; both mean that nothing follows the
        // section.
        if (i < fixed.size() && fixed[i]) m_column->addWidget(fixed[i]);
    }
    rebuild();
}

// Replaces the contents of every holder and keeps the holders, so the order in the column stays.
// It can run inside the callback of a control that lies in a holder being cleared, so the setters
// finish with their arguments and fields before calling it.
void RebuildingSheet::rebuild() {
    for (size_t i = 0; i < m_sections.size(); ++i) {
        // The cast holds because setUp() gives each holder a column layout.
        auto* layout = static_cast<QVBoxLayout*>(m_sections[i]->layout());
        common::clearLayout(layout);
        for (QWidget* w : section(static_cast<int>(i))) layout->addWidget(w);
    }
}

// ---- AddPeriodSheet

AddPeriodSheet::AddPeriodSheet(std::shared_ptr<const l10n::AppLocalizations> texts,
                               std::function<void(const Json&)> done, QWidget* parent)
    : RebuildingSheet(std::move(texts), parent), m_done(std::move(done)) {
    const auto* t = m_texts.get();
    // The placeholder shows the name of the starting kind. The input is made once, outside the
    // sections, so a change of kind or length does not wipe the typed name.
    m_name = new ui::FocusInput({.hint = l10n::kindName(q(m_kind), t)});
    auto* button = new ui::PrimaryButton(
        t->editorAddPeriod(), [this] { add(); }, ui::FocusIcons::add);
    // Gives the order: section 0, name field, empty section 1, button. The second section exists
    // only so that the button has a position after the name field.
    setUp(2, {new ui::Field(t->editorNameOptional(), m_name), button});
}

QList<QWidget*> AddPeriodSheet::section(int part) {
    const auto* t = m_texts.get();
    if (part == 1) return {};
    QList<QWidget*> chips;
    // `kind` is captured by value because the chip is tapped long after this loop has ended.
    for (const std::string& kind : periodKinds())
        chips << new KindChip(kind, l10n::kindName(q(kind), t), kind == m_kind,
                              [this, kind] { chooseKind(kind); });
    // Only lowering has a limit here: at 10 seconds canLower() is false and the minus action is
    // empty, while the plus action is always given.
    auto* stepper = new ui::FocusStepper(
        len(m_length), when(canLower(), [this] { step(-1); }), [this] { step(+1); },
        t->editorLength());
    return {new ui::SheetTitle(t->editorAddPeriodTitle(), t->editorAddPeriodSubtitle()),
            new ui::Field(t->editorKind(), flow(chips, 8)),
            titledRow(t->editorLength(), std::nullopt, stepper)};
}

// The name input is not part of a section, so rebuild() does not reach it and its placeholder has
// to be changed by hand. The chips and their selection come anew from the rebuild.
void AddPeriodSheet::chooseKind(const std::string& kind) {
    m_kind = kind;
    if (auto* line = qobject_cast<QLineEdit*>(m_name->editor()))
        line->setPlaceholderText(l10n::kindName(q(kind), m_texts.get()));
    rebuild();
}

// Public, so it checks the lower limit itself and does not rely on the stepper's empty action. How
// far one step goes is decided by editing::stepLength from the current length.
void AddPeriodSheet::step(int direction) {
    if (direction < 0 && !canLower()) return;
    m_length = editing::stepLength(m_length, direction);
    rebuild();
}

// Reads the name from the input at the time of the call; an empty name is passed on as an empty
// string.
Json AddPeriodSheet::result() const {
    return newPeriod(m_kind, m_length, m_name->text().toStdString());
}

void AddPeriodSheet::add() {
    if (m_done) m_done(result());
}

// ---- CueSheet

CueSheet::CueSheet(std::shared_ptr<const l10n::AppLocalizations> texts, engine::Period period,
                   std::optional<Json> cue, std::function<void(const CueResult&)> done,
                   QWidget* parent)
    : RebuildingSheet(std::move(texts), parent),
      m_period(std::move(period)),
      m_new(!cue),
      m_done(std::move(done)) {
    // The form comes first because titleText() and section() read it during setUp(). An existing
    // cue is unpacked into it; a new one starts from values based on the period's base length and
    // the default name.
    const auto* t = m_texts.get();
    m_form = cue ? CueForm::of(*cue)
                 : CueForm::fresh(m_period.base, t->editorCueDefaultName().toStdString());
    m_name = new ui::FocusInput({});
    // From here on the input holds the current name; m_form.name lags behind the typing until
    // save() copies it back.
    m_name->setText(q(m_form.name));
    // The name field sits between the title section and the controls. The null leaves the last
    // section without a fixed widget, since its buttons are rebuilt with it.
    setUp(2, {new ui::Field(t->commonName(), m_name), nullptr});
}

// For a new cue the title carries the chosen time, so it changes with each step and with the
// once/again choice. That is why the title is in a rebuilt section. An existing cue keeps one
// plain title.
QString CueSheet::titleText() const {
    const auto* t = m_texts.get();
    if (!m_new) return t->editorEditCueTitle();
    return m_form.repeat ? t->editorAddCueEvery(len(m_form.at)) : t->editorAddCueAt(len(m_form.at));
}

QList<QWidget*> CueSheet::section(int part) {
    const auto* t = m_texts.get();
    if (part == 0) {
        // Lower case because the name is placed inside the subtitle's sentence.
        const QString p = l10n::periodName(q(m_period.kind), q(m_period.label), t).toLower();
        return {new ui::SheetTitle(titleText(),
                                   m_period.of ? t->editorCueInEveryRound(p) : t->editorCueIn(p))};
    }
    QList<QWidget*> rows;
    // The two pill groups map their index in opposite ways: here pill 0 means pause is true, in
    // the next group pill 1 means repeat is true. The selected index and the callback must agree
    // in each.
    rows << new ui::Field(
        t->editorWhatHappens(),
        new ui::PillGroup({t->editorCuePauses(), t->editorCueAlong()}, m_form.pause ? 0 : 1,
                          [this](int i) { setPause(i == 0); }));
    rows << new ui::Field(
        t->editorWhen(),
        new ui::PillGroup({t->editorOnce(), t->editorAgainAndAgain()}, m_form.repeat ? 1 : 0,
                          [this](int i) { setRepeat(i == 1); }));
    // One field, m_form.at, serves both modes: the time of a single cue or the interval of a
    // repeated one. Only the wording changes with the mode.
    const QString atTitle = m_form.repeat ? t->editorEvery() : t->editorAt();
    // The upper limit depends on the period's base length, so the form is given it each time; the
    // lower limit needs only the form.
    rows << titledRow(atTitle, std::nullopt,
                      new ui::FocusStepper(
                          len(m_form.at), when(m_form.canLowerAt(), [this] { stepAt(-1); }),
                          when(m_form.canRaiseAt(m_period.base), [this] { stepAt(+1); }), atTitle));
    rows << titledRow(
        t->editorLength(), std::nullopt,
        new ui::FocusStepper(
            len(m_form.length), when(m_form.canLowerLength(), [this] { stepLength(-1); }),
            when(m_form.canRaiseLength(), [this] { stepLength(+1); }), t->editorCueLength()));
    rows << (m_new ? new ui::PrimaryButton(
                         t->editorAddCue(), [this] { save(); }, ui::FocusIcons::add)
                   : new ui::PrimaryButton(
                         t->editorSaveCue(), [this] { save(); }, ui::FocusIcons::check));
    if (!m_new) {
        // The local variable `remove` hides the method of the same name, so the lambda has to say
        // this->remove().
        auto* remove = new ui::QuietButton(t->editorRemoveCue(), [this] { this->remove(); });
        remove->setIcon(ui::FocusIcons::close);
        remove->setExpand(true);
        rows << remove;
    }
    return rows;
}

// Changes the flag only. The time and length stay as set, and the rebuild asks the form's limits
// again.
void CueSheet::setPause(bool pause) {
    m_form.pause = pause;
    rebuild();
}

void CueSheet::setRepeat(bool repeat) {
    m_form.repeat = repeat;
    rebuild();
}

// Checks the limit for the asked direction before stepping, with the same conditions that
// section() uses for the buttons. At a limit nothing changes and nothing is redrawn.
void CueSheet::stepAt(int direction) {
    if (direction < 0 ? !m_form.canLowerAt() : !m_form.canRaiseAt(m_period.base)) return;
    m_form.at = editing::stepLength(m_form.at, direction);
    rebuild();
}

void CueSheet::stepLength(int direction) {
    if (direction < 0 ? !m_form.canLowerLength() : !m_form.canRaiseLength()) return;
    m_form.length = editing::stepLength(m_form.length, direction);
    rebuild();
}

// The typed name must be copied into the form before toCue(), or the answer would carry the name
// the sheet opened with.
void CueSheet::save() {
    m_form.name = m_name->text().toStdString();
    if (m_done) m_done({m_form.toCue()});
}

// A null cue stands for removal; the form's values are not looked at.
void CueSheet::remove() {
    if (m_done) m_done({Json(nullptr)});
}

// ---- RoundsSheet

RoundsSheet::RoundsSheet(std::shared_ptr<const l10n::AppLocalizations> texts, RoundsForm form,
                         std::function<void(const RoundsOutcome&)> done, QWidget* parent)
    : RebuildingSheet(std::move(texts), parent), m_form(std::move(form)), m_done(std::move(done)) {
    // There is no text input to preserve, so the whole sheet is a single rebuilt section.
    setUp(1, {});
}

// The sign is put on separately and the length formatted from the absolute value: -60 gives the
// minus sign U+2212 followed by the text for 60 seconds, +60 gives "+" and the same text. Zero has
// its own wording.
QString RoundsSheet::rampText(const l10n::AppLocalizations& texts, int64_t step) {
    if (step == 0) return texts.editorGrowsNone();
    const QString size = len(step < 0 ? -step : step);
    return (step < 0 ? QStringLiteral("\u2212") : QStringLiteral("+")) + size;
}

QList<QWidget*> RoundsSheet::section(int) {
    const auto* t = m_texts.get();
    QList<QWidget*> rows;
    {
        auto* head = new QWidget();
        auto* row = ui::rowLayout(head, ui::kStyleSpacing);
        row->addWidget(new ui::SheetTitle(t->editorRounds(), t->editorRoundsSubtitle()), 1);
        row->addWidget(new ui::InfoButton(t->infoRoundsTitle(), t->infoRoundsBody()));
        rows << head;
    }
    rows << titledRow(t->editorRounds(), std::nullopt,
                      new ui::FocusStepper(util::fmtRounds(m_form.times),
                                           when(m_form.canLowerTimes(), [this] { stepTimes(-1); }),
                                           when(m_form.canRaiseTimes(), [this] { stepTimes(+1); }),
                                           t->editorRounds()));
    rows << titledRow(
        t->editorEndOnFocus(), t->editorEndOnFocusCaption(),
        new ui::FocusToggle(
            m_form.endOnFocus, [this](bool on) { setEndOnFocus(on); }, t->editorEndOnFocus()),
        56);
    rows << titledRow(
        t->editorAskEachTime(), t->editorAskRoundsCaption(),
        new ui::FocusToggle(
            m_form.ask, [this](bool on) { setAsk(on); }, t->editorAskRoundsSemantics()),
        56);
    // Rows for growth need periods to refer to; with none, the heading is left out too.
    if (!m_form.periods.empty()) {
        rows << new ui::TextCol(t->editorGrows(), t->editorGrowsCaption());
        for (size_t i = 0; i < m_form.periods.size(); ++i) {
            const int index = static_cast<int>(i);
            const QString name = q(m_form.periods[i].name);
            // ramps and periods are parallel lists: entry i of one belongs to entry i of the
            // other. rampDown() and rampUp() return the next value or nothing, and nothing leaves
            // that button without an action. The period's name is added to the last argument so
            // that the rows can be told apart.
            rows << titledRow(name, std::nullopt,
                              new ui::FocusStepper(rampText(*t, m_form.ramps[i]),
                                                   when(m_form.rampDown(index).has_value(),
                                                        [this, index] { stepRamp(index, -1); }),
                                                   when(m_form.rampUp(index).has_value(),
                                                        [this, index] { stepRamp(index, +1); }),
                                                   t->editorGrows() + QStringLiteral(", ") + name));
        }
    }
    const auto skips = m_form.shownSkips();
    if (!skips.empty()) {
        rows << new ui::TextCol(t->editorSkipped());
        for (const RoundsSkip& skip : skips) {
            // skip.body is an index into the periods; one past the end of the list yields an empty
            // name instead of a read out of range.
            const QString name = skip.body < static_cast<int>(m_form.periods.size())
                                     ? q(m_form.periods[static_cast<size_t>(skip.body)].name)
                                     : QString();
            auto* row = new QWidget();
            auto* layout = ui::rowLayout(row, ui::kStyleSpacing);
            layout->addWidget(new ui::KitLabel(t->editorSkippedRow(name, skip.round),
                                               theme::FocusType::body(), &Palette::ink),
                              1);
            // The skip is captured by value, as the list it comes from is gone when this method
            // returns.
            layout->addWidget(
                new ui::QuietButton(t->editorBringBack(), [this, skip] { bringBack(skip); }));
            rows << row;
        }
    }
    rows << new ui::PrimaryButton(
        t->editorSaveRounds(), [this] { save(false); }, ui::FocusIcons::check);
    // Both buttons hand over the same form and differ only in the `once` flag. Playing once is
    // offered only when the form has periods.
    if (!m_form.periods.empty()) {
        auto* once = new ui::QuietButton(t->editorPlayOnce(), [this] { save(true); });
        once->setExpand(true);
        rows << once;
        rows << new ui::KitLabel(t->editorPlayOnceCaption(), theme::FocusType::caption(),
                                 &Palette::inkSoft);
    }
    return rows;
}

// Moves by exactly one round whatever the size of `direction`; only its sign counts.
void RoundsSheet::stepTimes(int direction) {
    if (direction < 0 ? !m_form.canLowerTimes() : !m_form.canRaiseTimes()) return;
    m_form.times += direction < 0 ? -1 : 1;
    rebuild();
}

void RoundsSheet::setEndOnFocus(bool on) {
    m_form.endOnFocus = on;
    rebuild();
}

void RoundsSheet::setAsk(bool on) {
    m_form.ask = on;
    rebuild();
}

// The form supplies the next value, so the step size and limits are not repeated here. `index`
// must be a valid position in the form's periods.
void RoundsSheet::stepRamp(int index, int direction) {
    const auto next = direction < 0 ? m_form.rampDown(index) : m_form.rampUp(index);
    if (!next) return;
    m_form.ramps[static_cast<size_t>(index)] = *next;
    rebuild();
}

// Nothing is erased from the form here: the skip is noted in broughtBack, and the rebuild lists
// what shownSkips() then returns.
void RoundsSheet::bringBack(const RoundsSkip& skip) {
    m_form.broughtBack.push_back(skip);
    rebuild();
}

void RoundsSheet::save(bool once) {
    if (m_done) m_done({m_form, once});
}

// ---- Target pickers

const std::vector<std::optional<int64_t>>& targetChoices() {
    // The position in this list is the pill's index, which chosenIndex() returns as well, so the
    // pills must be made in this order. The values run from one hour (3600) to four hours (14400).
    static const std::vector<std::optional<int64_t>> choices = {std::nullopt, 3600,  5400, 7200,
                                                                9000,         10800, 14400};
    return choices;
}

// Compares optionals, so no target matches the empty first entry and gives 0. A target of 5400
// gives 2, and 4000, which is not listed, gives none, so no pill is marked.
std::optional<int> TargetSheet::chosenIndex(std::optional<int64_t> current) {
    const auto& choices = targetChoices();
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == current) return static_cast<int>(i);
    return std::nullopt;
}

TargetSheet::TargetSheet(const l10n::AppLocalizations& texts, std::optional<int64_t> current,
                         std::function<void(int64_t)> done, QWidget* parent)
    : QWidget(parent) {
    const auto* t = &texts;
    auto* column = ui::columnLayout(this, 16);
    column->addWidget(new ui::SheetTitle(t->templatesTargetLength(), t->templatesTargetSubtitle()));
    const auto chosen = chosenIndex(current);
    QList<QWidget*> pills;
    const auto& choices = targetChoices();
    for (size_t i = 0; i < choices.size(); ++i) {
        const auto choice = choices[i];
        // "None" is answered as -1 because the callback carries a plain number, and an empty
        // result of pickTarget() already means that nothing was picked. `done` is copied into each
        // pill, since the parameter ends with the constructor.
        pills << new ui::Pill(
            choice ? util::fmtShort(static_cast<double>(*choice)) : t->templatesNone(),
            chosen && *chosen == static_cast<int>(i), [done, choice] {
                if (done) done(choice.value_or(-1));
            });
    }
    column->addWidget(flow(pills, 8));
}

namespace {

// A fix option: a bordered box holding its label.
class FixOption : public ui::Pressable {
public:
    FixOption(const QString& label, std::function<void()> onTap) {
        setOnTap(std::move(onTap));
        setSemanticLabel(label);
        setMinimumHeight(52);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->addWidget(new ui::KitLabel(label, theme::FocusType::body(), &Palette::ink));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto& c = theme::FocusContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset of 0.75 is half the line width of 1.5, so a line centred on that edge is not
        // cut off by the widget's bounds.
        ui::paintBox(p, QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, c.surface, c.line,
                     1.5);
    }
};

}  // namespace

// Chooses the edit by the suggestion's concrete type: new lengths for all listed focus periods, a
// new length for one break, and for any other type the target is dropped and the lengths stay. The
// constructor picks its labels by the same order of tests, so a new suggestion type needs a branch
// in both places.
JsonPtr TargetFixSheet::answer(const JsonPtr& definition, const engine::Suggestion& suggestion) {
    if (const auto* scale = dynamic_cast<const engine::ScaleFocus*>(&suggestion)) {
        editing::Lengths lengths;
        for (const auto& entry : scale->periods())
            lengths.emplace_back(entry.index, entry.duration);
        return editing::applyLengths(definition, lengths);
    }
    if (const auto* trim = dynamic_cast<const engine::TrimLongestBreak*>(&suggestion))
        return editing::applyLengths(definition, {{trim->index(), trim->duration()}});
    return editing::setTarget(definition, std::nullopt);
}

TargetFixSheet::TargetFixSheet(const l10n::AppLocalizations& texts, JsonPtr definition,
                               const engine::Timeline& timeline, const engine::TargetCheck& check,
                               std::function<void(JsonPtr)> done, QWidget* parent)
    : QWidget(parent),
      m_definition(std::move(definition)),
      m_check(check),
      m_done(std::move(done)) {
    const auto* t = &texts;
    // Negative when the rhythm is too short. A total of 5000 against a target of 5400 gives -400,
    // shown as 400 seconds under; a total of 5700 gives 300 over. Zero counts as under, because
    // the tests ask for diff < 1.
    const int64_t diff = check.total - check.target;
    const QString amount = len(diff < 0 ? -diff : diff);
    const QString target = util::fmtShort(static_cast<double>(check.target));
    m_title =
        diff < 1 ? t->templatesFixesUnder(amount, target) : t->templatesFixesOver(amount, target);
    auto* column = ui::columnLayout(this, 12);
    column->addWidget(new ui::SheetTitle(m_title, t->templatesWhichWouldYouLike()));
    auto* strip = new ui::RhythmStrip();
    strip->setOptions({.size = ui::StripSize::run, .showTarget = true});
    strip->setModel(std::make_shared<const ui::StripModel>(
        ui::StripModel::fromTimeline(timeline, static_cast<double>(check.target))));
    column->addWidget(strip);
    // Options are added in the order of the suggestions, so a label's position in m_options is
    // also the index that pick() expects.
    for (size_t i = 0; i < check.suggestions.size(); ++i) {
        const engine::Suggestion& s = *check.suggestions[i];
        QString label;
        if (const auto* scale = dynamic_cast<const engine::ScaleFocus*>(&s)) {
            // The label names only the first scaled period's length, or an empty text when there
            // is none; answer() applies all of them.
            const QString length =
                scale->periods().empty() ? QString() : len(scale->periods().front().duration);
            label = diff < 1 ? t->templatesStretchFocus(length) : t->templatesTrimFocus(length);
        } else if (const auto* trim = dynamic_cast<const engine::TrimLongestBreak*>(&s)) {
            QString name;
            // The index comes from the suggestion and is checked against the timeline before use;
            // outside it the label has an empty name.
            if (trim->index() >= 0 && trim->index() < static_cast<int>(timeline.periods.size())) {
                const auto& p = timeline.periods[static_cast<size_t>(trim->index())];
                name = l10n::periodName(q(p.kind), q(p.label), t).toLower();
            }
            label = t->templatesShortenBreak(name, len(trim->duration()));
        } else {
            // Keeps the current total; this pairs with the last case of answer(), which removes
            // the target.
            label = t->templatesKeep(len(check.total));
        }
        m_options << label;
        const int index = static_cast<int>(i);
        column->addWidget(new FixOption(label, [this, index] { pick(index); }));
    }
}

// An index outside the suggestions is ignored. The changed document is worked out only now, from
// the definition the sheet was opened with.
void TargetFixSheet::pick(int i) {
    if (i < 0 || i >= static_cast<int>(m_check.suggestions.size())) return;
    if (m_done) m_done(answer(m_definition, *m_check.suggestions[static_cast<size_t>(i)]));
}

// The builder holds its own share of the texts and the tap callback its own copy of the handle, so
// both are still there when the sheet is built and tapped. Closing with a value ends the wait; -1
// is passed through unchanged for the caller to interpret.
QCoro::Task<std::optional<int64_t>> pickTarget(QWidget* context,
                                               std::shared_ptr<const l10n::AppLocalizations> texts,
                                               std::optional<int64_t> current) {
    // Made before the wait: this compiler destroys a temporary inside a co_await
    // expression twice.
    const ui::SheetBuilder build = [texts, current](const ui::SheetHandle& h) -> QWidget* {
        return new TargetSheet(*texts, current, [h](int64_t v) { h.close(v); });
    };
    co_return co_await ui::awaitFocusSheet<int64_t>(context, build);
}

// The timeline and the check are taken by value, because a coroutine's reference parameters could
// refer to ended objects once it has been suspended. The builder keeps copies and the sheet is
// made from those.
QCoro::Task<std::optional<JsonPtr>> pickTargetFix(
    QWidget* context, std::shared_ptr<const l10n::AppLocalizations> texts, JsonPtr definition,
    engine::Timeline timeline, engine::TargetCheck check) {
    // Made before the wait: this compiler destroys a temporary inside a co_await
    // expression twice.
    const ui::SheetBuilder build = [texts, definition, timeline,
                                    check](const ui::SheetHandle& h) -> QWidget* {
        return new TargetFixSheet(*texts, definition, timeline, check,
                                  [h](JsonPtr doc) { h.close(doc); });
    };
    co_return co_await ui::awaitFocusSheet<JsonPtr>(context, build);
}

}  // namespace quill::features::editor
