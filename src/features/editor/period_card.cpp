/*
 * Builds the editing card for one period as a column of keyed rows and keeps it in step with the
 * document. Each call of update() stores fresh inputs, asks rowSpecs() for the keys and builders
 * the card should now have, keeps the old rows whose key still matches and builds the others. The
 * controls change nothing themselves: an edit is wrapped in a function from document to document
 * and goes out through change(), and other taps go to callbacks in the inputs. The result shows
 * once update() is called with the new inputs. Keys decide what is redrawn, so a value that a row
 * shows or captures has to be part of its key.
 */
#include "features/editor/period_card.h"

#include "editing/document_access.h"
#include "editing/document_edits.h"
#include "editing/editor_model.h"
#include "editing/knobs.h"
#include "engine/duration.h"
#include "features/editor/editor_state.h"
#include "features/editor/editor_views.h"
#include "l10n/l10n.h"
#include "theme/focus_context.h"
#include "theme/theme.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/focus_icons.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/text_paint.h"
#include "util/format.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace quill::features::editor {

using theme::FocusContext;
using theme::Palette;

// The pattern is built once, on the first call. match() searches anywhere in the link, so whether
// the whole text has to fit depends on the anchors in kMusicLink itself. The playlist field in
// lookRows() uses this to refuse a value.
bool isMusicLink(const QString& link) {
    static const QRegularExpression pattern(QString::fromLatin1(kMusicLink));
    return pattern.match(link).hasMatch();
}

// Joins the reference, round and index with spaces. A period without a round counts as round 0:
// reference "a", no round and index 3 give "period a 0 3".
QString periodCardIdentity(const engine::Period& period) {
    return QStringLiteral("period ") + QString::fromStdString(period.ref) + QLatin1Char(' ') +
           QString::number(period.round.value_or(0)) + QLatin1Char(' ') +
           QString::number(period.index);
}

namespace {

// The card's title in the kind-label style and the kind's accent colour.
class KindTitle : public QWidget {
public:
    KindTitle(QString text, std::string kind, std::optional<std::string> color)
        : m_text(std::move(text)), m_kind(std::move(kind)), m_color(std::move(color)) {
        // The text is painted rather than held by a label, so assistive tools learn it from the
        // accessible name. The member is read here because the parameter of the constructor has
        // already been moved from.
        setAccessibleName(m_text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // The size policy set above carries no height-for-width flag, so without this override a
    // layout would not ask heightForWidth() and a title that wraps could be cut off.
    bool hasHeightForWidth() const override { return true; }
    // Measures with the same text style that paintEvent() draws with; the two have to stay alike.
    // The height is rounded up so that a fraction of a pixel does not clip the last line.
    int heightForWidth(int w) const override {
        return static_cast<int>(
            std::ceil(ui::measureWrapped(theme::FocusType::kindLabel(), m_text, w).size.height()));
    }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The accent is looked up on each paint from the widget's current theme context, so no
        // colour is stored that could go stale when the theme changes.
        const QColor accent =
            theme::PaletteKinds::period(FocusContext::c(this), m_kind, m_color).accent;
        ui::drawWrapped(p, theme::FocusType::kindLabel(), m_text, rect(), accent);
    }

private:
    QString m_text;
    std::string m_kind;
    std::optional<std::string> m_color;
};

// A missing key and a value that is not a string both give an empty string, so callers cannot tell
// the two from an empty text. With {"label": 5}, asking for "label" gives "".
std::string textAt(const Json& map, const char* key) {
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? it->get<std::string>() : std::string();
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

QWidget* wrapRow(const QList<QWidget*>& items, int spacing) {
    return ui::flow(items, spacing);
}

// The stretch after the widget takes the spare width, so a button keeps its own width instead of
// filling the card.
QWidget* leftAligned(QWidget* widget) {
    auto* box = new QWidget();
    auto* row = ui::rowLayout(box, ui::kStyleSpacing);
    row->addWidget(widget);
    row->addStretch(1);
    return box;
}

}  // namespace

PeriodCard::PeriodCard(PeriodCardInputs inputs, QWidget* parent) : QWidget(parent) {
    auto* layout = ui::columnLayout(this);
    // The rows sit in one column of their own, inside the card's surface or bare,
    // so that they can be replaced one by one.
    auto* column = new QWidget();
    // m_column has to exist before update() runs at the end, because update() inserts the rows
    // into it. With no rows yet, that first call builds every one.
    m_column = ui::columnLayout(column, 10);
    // The surface is chosen here and not looked at again: a later update() with other inSheet or
    // bare values leaves it as it is. Both are read before the inputs are moved away below.
    if (inputs.inSheet || inputs.bare)
        layout->addWidget(column);
    else
        layout->addWidget(new ui::FocusCard({column}));
    update(std::move(inputs));
}

namespace {

// Writes the reference as node, body and round, with a dash for a part that is absent so that it
// differs from 0. Node 2, body 0, round 3 gives "2,0,3"; a period outside a group at node 2 gives
// "2,-,-".
std::string refKey(const editing::SourceRef& ref) {
    return std::to_string(ref.node) + ',' + (ref.body ? std::to_string(*ref.body) : "-") + ',' +
           (ref.round ? std::to_string(*ref.round) : "-");
}

// The equals sign keeps a present value apart from an absent one: no value gives "-", the text "-"
// gives "=-" and an empty text gives "=".
std::string optKey(const std::optional<std::string>& value) {
    return value ? '=' + *value : "-";
}

// No mark is needed here, since a number never prints as a lone dash.
std::string optKey(const std::optional<int64_t>& value) {
    return value ? std::to_string(*value) : "-";
}

// A row whose field holds text the user has not committed (or a refused value)
// is built afresh, as a new card would be.
bool holdsTyping(QWidget* row) {
    // The row may itself be a CommitField, as the name row is, or hold one deeper down, as the
    // open look fold does. findChildren() returns descendants but not the row itself, so both are
    // checked.
    if (auto* field = qobject_cast<CommitField*>(row); field && !field->isClean()) return true;
    for (CommitField* field : row->findChildren<CommitField*>())
        if (!field->isClean()) return true;
    return false;
}

// The part of a key before its first '|': the row's place in the card.
std::string slotOf(const std::string& key) {
    // A key without a bar comes back whole, because find() then gives npos and substr() runs to
    // the end. "round|2|only" and "round|2|every" share the slot "round", while "addCue" is its
    // own slot.
    return key.substr(0, key.find('|'));
}

// Moves the focus from a row that goes to the control at the same place in the row
// that replaces it (or the row's first control), with the keyboard's focus ring
// when the keyboard had put it there.
void moveFocus(QWidget* from, QWidget* to) {
    QWidget* focused = QApplication::focusWidget();
    // Focus that sits elsewhere is left alone, so an update never pulls it into the card.
    if (!focused || (focused != from && !from->isAncestorOf(focused))) return;
    // The new row is shown now (not on the next turn of the event loop) so that it
    // can take the focus before the old row goes.
    to->show();
    const QList<QWidget*> before = from->findChildren<QWidget*>();
    const QList<QWidget*> after = to->findChildren<QWidget*>();
    // Both lists follow the order of the widget tree, so the same index usually means the same
    // control when one builder made both rows. If the old row itself had the focus, the index is
    // -1 and the search below picks the first control that can take it.
    const qsizetype at = before.indexOf(focused);
    // A control qualifies when it is enabled, not hidden and reachable with the Tab key. A widget
    // that takes focus by click alone is passed over.
    auto takes = [](QWidget* w) {
        return w->isEnabled() && !w->isHidden() && (w->focusPolicy() & Qt::TabFocus);
    };
    QWidget* target = nullptr;
    if (at >= 0 && at < after.size() && takes(after[at])) target = after[at];
    for (qsizetype i = 0; !target && i < after.size(); ++i)
        if (takes(after[i])) target = after[i];
    if (!target) return;
    // Only a focused Pressable that shows its ring passes on the Tab reason. A text field, for
    // example, is not a Pressable, so its successor gets the neutral reason.
    auto* pressable = qobject_cast<ui::Pressable*>(focused);
    target->setFocus(pressable && pressable->showsFocusRing() ? Qt::TabFocusReason
                                                              : Qt::OtherFocusReason);
}

}  // namespace

// Works in three passes: match or build the wanted rows, put them in order in the column, then
// retire the old rows that were not matched. m_rows stays untouched until the end because the
// passes compare against it.
void PeriodCard::update(PeriodCardInputs inputs) {
    // The inputs and the fields derived from them have to be set before rowSpecs() is called,
    // since both the keys and the builders read them.
    m_in = std::move(inputs);
    const editing::SourceRef& ref = m_in.ref;
    m_periodMap = editing::periodAt(*m_in.definition, ref);
    m_inGroup = ref.body.has_value();
    // A period outside a group has no rounds to choose between, so roundOnly has no effect there
    // even when the inputs carry it.
    m_thisRoundOnly = m_inGroup && m_in.roundOnly;

    const std::vector<RowSpec> specs = rowSpecs();
    struct Kept {
        std::string key;
        QWidget* widget;
    };
    std::vector<Kept> next;
    next.reserve(specs.size());
    // Marks the old rows already claimed. It stops two equal keys from sharing one widget, and the
    // rows left unmarked are the ones the last pass retires.
    std::vector<bool> kept(m_rows.size(), false);
    std::vector<std::pair<QWidget*, QWidget*>> replaced;  // old row, its successor
    for (const RowSpec& spec : specs) {
        QWidget* widget = nullptr;
        for (size_t i = 0; i < m_rows.size() && !widget; ++i) {
            // A row with uncommitted typing is never matched, even under an equal key. It is
            // therefore built afresh from the document's value, and the old widget is retired with
            // its text.
            if (kept[i] || m_rows[i].key != spec.key || holdsTyping(m_rows[i].widget)) continue;
            kept[i] = true;
            widget = m_rows[i].widget;
        }
        if (!widget) {
            // The builder runs only when no old row fits, and may also set m_length, m_timing or
            // m_look to the new part. That happens before the old row is taken out.
            widget = spec.build();
            // A new row shows on the next turn of the event loop; until then it keeps
            // its place, so that a layout pass in between does not close the gap,
            // move the rows under it and redraw the whole card twice.
            QSizePolicy policy = widget->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            widget->setSizePolicy(policy);
        }
        next.push_back({spec.key, widget});
    }

    // The rows in their new order: kept rows stay where they are when nothing
    // before them changed.
    for (int i = 0; i < static_cast<int>(next.size()); ++i) {
        QWidget* widget = next[static_cast<size_t>(i)].widget;
        // After step i the first i + 1 places are right. With old rows A B C and wanted rows A X
        // C: A stays, X goes in before B, then C is taken from behind B and put at place 2, giving
        // A X C B. B drops out in the next pass.
        QLayoutItem* item = m_column->itemAt(i);
        if (item && item->widget() == widget) continue;
        // A kept row at the wrong place is taken out first, otherwise the layout would hold it
        // twice. Taking it out neither hides nor deletes the widget.
        if (m_column->indexOf(widget) >= 0) m_column->removeWidget(widget);
        m_column->insertWidget(i, widget);
    }

    // The rows that went: focus moves on to the row that took their place.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (kept[i]) continue;
        QWidget* old = m_rows[i].widget;
        const std::string slot = slotOf(m_rows[i].key);
        // The successor is the first new row in the same slot. When there is none, as when the
        // skip row goes after a change to every round, moveFocus() is not called.
        for (const Kept& row : next) {
            if (slotOf(row.key) != slot) continue;
            moveFocus(old, row.widget);
            break;
        }
        // By now a builder may have pointed these at parts of a new row, so a pointer is cleared
        // only if it still leads into the row that goes. The ancestor test is needed for m_length,
        // which is the stepper inside its row and not the row itself.
        for (QWidget** part : {&m_length, &m_timing, &m_look})
            if (*part && (*part == old || old->isAncestorOf(*part))) *part = nullptr;
        m_column->removeWidget(old);
        // Outside the layout the old row would still be painted at its last position, so it is
        // hidden at once. Deletion waits for the event loop because this update may have been set
        // off by a tap on a control inside that very row.
        old->hide();
        old->deleteLater();
    }
    m_rows.clear();
    for (Kept& row : next) m_rows.push_back({std::move(row.key), row.widget});
}

// Describes the rows from top to bottom without creating a widget: each entry pairs a key with a
// builder that update() calls only when it needs the row. It also refreshes m_title on the way.
std::vector<PeriodCard::RowSpec> PeriodCard::rowSpecs() {
    const auto* t = m_in.texts.get();
    const engine::Period& period = m_in.period;
    const editing::SourceRef& ref = m_in.ref;
    // The round's own entry is looked up only when edits are meant for this round. It can be
    // absent, and then the name below comes from the shared period.
    std::optional<Json> override;
    if (m_thisRoundOnly) override = editing::overrideFor(*m_in.definition, ref);
    const int round = ref.round.value_or(1);

    // Where the period sits among its siblings.
    int position = 0;
    int siblings = 1;
    {
        const Json& nodes = editing::detail::nodesOf(*m_in.definition);
        // Inside a group the siblings are the periods of the group's body; otherwise they are the
        // top-level nodes, among which a group counts as one. The two numbers decide which moves
        // are offered.
        if (m_inGroup) {
            position = *ref.body;
            siblings = static_cast<int>(
                editing::detail::groupAt(*m_in.definition, ref.node).at("body").size());
        } else {
            position = ref.node;
            siblings = static_cast<int>(nodes.size());
        }
    }

    // Each row's key holds everything it shows and every value its controls keep;
    // what they read when tapped (the reference, the length shown, the round-only
    // choice) they read from the card's current inputs.
    std::vector<RowSpec> rows;
    // The title.
    m_title = l10n::periodName(q(period.kind), q(period.label), t);
    if (m_inGroup && period.of)
        m_title += t->editorRoundSuffix(period.round.value_or(1), *period.of);
    // The kind and colour are in the key beside the title because they set the accent: a new
    // colour under the same name still needs a new title widget.
    rows.push_back({"title|" + m_title.toStdString() + '|' + period.kind + optKey(period.color),
                    [title = m_title, kind = period.kind, color = period.color] {
                        return new KindTitle(title, kind, color);
                    }});

    // This round or every round.
    if (m_inGroup) {
        rows.push_back({"head", [t] {
                            auto* head = new QWidget();
                            auto* headRow = ui::rowLayout(head, ui::kStyleSpacing);
                            headRow->addWidget(
                                new ui::KitLabel(t->editorChangeAppliesTo(),
                                                 theme::FocusType::caption(), &Palette::inkSoft),
                                1);
                            headRow->addWidget(new ui::InfoButton(t->infoRoundOnlyTitle(),
                                                                  t->infoRoundOnlyBody()));
                            return head;
                        }});
        rows.push_back({"round|" + std::to_string(round) + (m_in.roundOnly ? "|only" : "|every"),
                        [this, t, round] {
                            auto onRoundOnly = m_in.onRoundOnly;
                            auto* choice = new ui::PillGroup(
                                {t->editorThisRoundOnly(round), t->editorEveryRound()},
                                m_in.roundOnly ? 0 : 1, [onRoundOnly](int i) {
                                    // Index 0 is the "this round only" pill, matching the index
                                    // chosen as selected above, so the callback gets true for it
                                    // and false for every round.
                                    if (onRoundOnly) onRoundOnly(i == 0);
                                });
                            return choice;
                        }});
    }

    // The kind.
    rows.push_back({"kind|" + period.kind, [this, t, chosen = period.kind] {
                        QList<QWidget*> chips;
                        for (const std::string& kind : periodKinds()) {
                            // The tap goes through setKind(), which reads the reference from m_in
                            // at that moment. The chips can therefore be kept while the reference
                            // changes and only the kind is in the key.
                            chips << new KindChip(kind, l10n::kindName(q(kind), t), kind == chosen,
                                                  [this, kind] { setKind(kind); });
                        }
                        return new ui::Field(t->editorKind(), wrapRow(chips, 4));
                    }});

    // The name.
    {
        std::string start = textAt(m_periodMap, "label");
        // The round's own name wins only when its entry has a label key. Without one the field
        // starts with the name that all rounds share.
        if (m_thisRoundOnly && override && override->contains("label"))
            start = textAt(*override, "label");
        // The hint is the kind's name and part of the key, so a change of kind rebuilds the field
        // even when the label stays the same.
        const QString hint = l10n::kindName(q(period.kind), t);
        rows.push_back({"name|" + start + '|' + hint.toStdString(), [this, t, start, hint] {
                            return new CommitField(
                                t->commonName(), q(start),
                                [this](const std::optional<QString>& value) {
                                    setLabel(value
                                                 ? std::optional<std::string>(value->toStdString())
                                                 : std::nullopt);
                                },
                                hint);
                        }});
    }

    // The length.
    {
        const QString shown = util::fmtDuration(static_cast<double>(period.base));
        // At a base of 10 or less the stepper gets an empty function for its lower side: 11 can
        // still be lowered, 10 cannot. The key records this beside the text because two lengths
        // may differ in it.
        const bool lower = period.base > 10;
        rows.push_back(
            {"length|" + shown.toStdString() + (lower ? "|less" : ""), [this, t, shown, lower] {
                 auto* stepper = new ui::FocusStepper(
                     shown,
                     lower ? std::function<void()>([this] { stepLength(-1); })
                           : std::function<void()>(),
                     [this] { stepLength(+1); }, t->editorLength());
                 m_length = stepper;
                 return titledRow(t->editorLength(), std::nullopt, stepper);
             }});
    }

    // Ask each time.
    {
        // The caption appears only while the switch is on, so on or off is enough of a key to
        // cover both the switch and the caption.
        const bool asks = editing::asksLength(*m_in.definition, ref);
        rows.push_back(
            {std::string("ask|") + (asks ? "on" : "off"), [this, t, asks] {
                 auto* toggle = new ui::FocusToggle(
                     asks, [this](bool on) { setAsk(on); }, t->editorAskLengthSemantics());
                 return titledRow(
                     t->editorAskEachTime(),
                     asks ? std::optional<QString>(t->editorAskLengthCaption()) : std::nullopt,
                     toggle, 56, new ui::InfoButton(t->infoAskTitle(), t->infoAskBody()));
             }});
    }

    // Skip in this round.
    if (m_thisRoundOnly) {
        rows.push_back({"skip|" + std::to_string(round), [this, t, round] {
                            auto onSkip = m_in.onSkip;
                            // Built as off each time, and the handler ignores the value it gets:
                            // flipping the switch acts as a one-time command to skip this round,
                            // not as a setting that is read back.
                            auto* toggle = new ui::FocusToggle(
                                false,
                                [onSkip](bool) {
                                    if (onSkip) onSkip();
                                },
                                t->editorSkipInRound(round));
                            return titledRow(t->editorSkipInRound(round), t->editorSkipCaption(),
                                             toggle, 56);
                        }});
    }

    // Moves.
    {
        // With three siblings, position 0 offers only later, position 1 both and position 2 only
        // earlier; a single period offers neither. A move not on offer gets an empty function, and
        // the key ends in "el", "e", "l" or nothing to match.
        const bool earlier = position >= 1;
        const bool later = position < siblings - 1;
        rows.push_back(
            {std::string("moves|") + (earlier ? "e" : "") + (later ? "l" : ""),
             [this, t, earlier, later] {
                 auto onMove = m_in.onMove;
                 auto* earlierButton =
                     new ui::QuietButton(t->editorMoveEarlier(),
                                         earlier ? std::function<void()>([onMove] { onMove(-1); })
                                                 : std::function<void()>());
                 auto* laterButton = new ui::QuietButton(
                     t->editorMoveLater(), later ? std::function<void()>([onMove] { onMove(+1); })
                                                 : std::function<void()>());
                 return wrapRow({earlierButton, laterButton}, 8);
             }});
    }

    // Cues.
    rows.push_back({"cuesTitle", [t] { return new ui::SectionLabel(t->editorCues()); }});
    {
        const auto cues = m_periodMap.find("cues");
        if (cues != m_periodMap.end() && cues->is_array() && !cues->empty()) {
            // The key holds the cues' whole JSON, so any change to a cue rebuilds the list. The
            // builder works on its own copy of the array.
            rows.push_back(
                {"cues|" + cues->dump(), [this, t, list = *cues] {
                     auto* group = new ui::ListGroup();
                     for (size_t i = 0; i < list.size(); ++i) {
                         const Json& cue = list[i];
                         QString title = q(textAt(cue, "label"));
                         // A cue without a label is named by its mode: "pause" gives the pausing
                         // text, and any other or missing mode gives the other one.
                         if (title.isEmpty())
                             title = textAt(cue, "mode") == "pause" ? t->editorCuePauses()
                                                                    : t->editorCueAlong();
                         QString subtitle;
                         // A repeat under "every" goes before a fixed time under "at", and a cue
                         // with neither is shown at zero. If the duration cannot be parsed, the
                         // subtitle stays empty and the row can still be tapped.
                         try {
                             if (cue.contains("every"))
                                 subtitle = t->editorCueEveryShort(util::fmtDuration(
                                     static_cast<double>(engine::parseDuration(cue.at("every")))));
                             else
                                 subtitle =
                                     t->editorCueAtShort(util::fmtDuration(static_cast<double>(
                                         engine::parseDuration(cue.value("at", Json("PT0S"))))));
                         } catch (const engine::SeqError&) {
                         }
                         auto onCue = m_in.onCue;
                         // The position in the array is how a cue is named to onCue; the button
                         // for a new cue passes no index instead.
                         const int index = static_cast<int>(i);
                         group->addRow(new ui::NavRow(std::nullopt, title, subtitle, std::nullopt,
                                                      [onCue, index] {
                                                          if (onCue) onCue(index);
                                                      }));
                     }
                     return group;
                 }});
        }
        rows.push_back({"addCue", [this, t] {
                            auto onCue = m_in.onCue;
                            auto* add = new ui::QuietButton(t->editorAddCue(), [onCue] {
                                if (onCue) onCue(std::nullopt);
                            });
                            add->setIcon(ui::FocusIcons::add);
                            return leftAligned(add);
                        }});
    }

    // The folds. An open fold's rows keep the period's values they write from.
    {
        const QString summary =
            timingSummary(period, m_periodMap,
                          {t->editorTimingOpen(), t->editorTimingWaits(), t->editorTimingFlex(),
                           t->editorTimingNoFlex(), t->editorTimingFixed()});
        std::string timingKey = "timing|" + summary.toStdString();
        // A closed fold shows just its summary, so that alone is its key. An open one holds rows
        // that captured the reference, base, limits and grace by value; if one of these were left
        // out of the key, a kept row would go on writing from the old value. The slot stays
        // "timing" either way, so focus on the head survives opening and closing.
        if (m_in.timingOpen) {
            timingKey += "|open|" + refKey(ref) + '|' + std::to_string(period.base) + '|' +
                         (period.confirm ? "confirm" : "") + optKey(period.grace) + '|' +
                         (period.open ? optKey(period.open->min) + ',' + optKey(period.open->max)
                                      : std::string("closed")) +
                         '|' + textAt(m_periodMap, "kind") + '|' +
                         (m_periodMap.contains("flex") ? m_periodMap.at("flex").dump() : "-");
        }
        rows.push_back({timingKey, [this, t, summary] {
                            auto* info =
                                new ui::InfoButton(t->infoTimingTitle(), t->infoTimingBody());
                            auto* timing = new Fold(
                                t->editorTiming(), summary, m_in.timingOpen, m_in.onToggleTiming,
                                m_in.timingOpen ? timingRows() : QList<QWidget*>(), info);
                            m_timing = timing;
                            return timing;
                        }});
        std::string lookKey = "look";
        // Closed, the fold shows a fixed caption and needs no more key. Open, the group flag and
        // kind matter as well as the colour, sound and music, because they change the wording of
        // the rows.
        if (m_in.lookOpen) {
            lookKey += "|open|" + refKey(ref) + (m_inGroup ? "|group|" : "|top|") + period.kind +
                       optKey(period.color) + optKey(period.sound) + optKey(period.music);
        }
        rows.push_back({lookKey, [this, t] {
                            auto* look = new Fold(t->editorLookAndSound(), t->editorLookCaption(),
                                                  m_in.lookOpen, m_in.onToggleLook,
                                                  m_in.lookOpen ? lookRows() : QList<QWidget*>());
                            m_look = look;
                            return look;
                        }});
    }

    // Remove.
    if (m_in.onRemove) {
        // The wording differs inside a group, where removing takes the period out of every round,
        // so the key tells the two cases apart. Without an onRemove callback the row is left out.
        rows.push_back({std::string("remove|") + (m_inGroup ? "group" : "top"), [this, t] {
                            auto* remove =
                                new ui::QuietButton(m_inGroup ? t->editorRemoveFromEveryRound()
                                                              : t->editorRemovePeriod(),
                                                    m_in.onRemove);
                            remove->setIcon(ui::FocusIcons::close);
                            return leftAligned(remove);
                        }});
    }
    return rows;
}

// The edits made in this class leave through here. Without an onChange callback they are dropped.
void PeriodCard::change(const DocEdit& edit) {
    if (m_in.onChange) m_in.onChange(edit);
}

// The reference and the round-only choice are read at the tap and copied into the edit. It holds
// no pointer to the card, so it can run after the card has new inputs.
void PeriodCard::setKind(const std::string& kind) {
    const editing::SourceRef ref = m_in.ref;
    const bool roundOnly = m_thisRoundOnly;
    change([ref, kind, roundOnly](const JsonPtr& doc) {
        return writeKind(doc, ref, kind, roundOnly);
    });
}

void PeriodCard::setLabel(const std::optional<std::string>& label) {
    const editing::SourceRef ref = m_in.ref;
    const bool roundOnly = m_thisRoundOnly;
    change([ref, label, roundOnly](const JsonPtr& doc) {
        return writeLabel(doc, ref, label, roundOnly);
    });
}

// Steps from the length the card shows at the moment of the tap, with -1 for shorter and +1 for
// longer. The length row can stay in place when only the reference changes, because nothing of
// this is captured when it is built.
void PeriodCard::stepLength(int direction) {
    const editing::SourceRef ref = m_in.ref;
    const bool roundOnly = m_thisRoundOnly;
    const int64_t base = m_in.period.base;
    change(
        [=](const JsonPtr& doc) { return stepPeriodLength(doc, ref, base, direction, roundOnly); });
}

// Unlike the kind, name and length, this passes no round-only choice. The period's label goes
// along only when asking is turned on.
void PeriodCard::setAsk(bool ask) {
    const editing::SourceRef ref = m_in.ref;
    const std::string label = m_in.period.label;
    change([=](const JsonPtr& doc) {
        return ask ? editing::askLength(doc, ref, label) : editing::fixLength(doc, ref);
    });
}

// Called only while the fold is open. The switches decide which other rows follow: an open period
// gets a maximum and loses the flex switch, and waiting adds the grace stepper. The values are
// captured here, which is why the fold's key lists them.
QList<QWidget*> PeriodCard::timingRows() {
    const auto* t = m_in.texts.get();
    const engine::Period& period = m_in.period;
    const editing::SourceRef ref = m_in.ref;
    QList<QWidget*> rows;
    const bool open = period.open.has_value();
    rows << new ui::ToggleRow(
        t->editorOpenTitle(), t->editorOpenCaption(), open, [this, ref](bool on) {
            change([ref, on](const JsonPtr& doc) {
                // Neither a minimum nor a maximum is passed in either direction, so a period just
                // made open starts without limits.
                return editing::setOpen(doc, ref, on, std::nullopt, std::nullopt);
            });
        });
    if (open) {
        const auto min = period.open->min;
        const auto max = period.open->max;
        const int64_t base = period.base;
        auto* stepper = new ui::FocusStepper(
            max ? util::fmtDuration(static_cast<double>(*max)) : t->editorNoLimit(),
            max ? std::function<void()>([this, ref, min, max, base] {
                const int64_t next = editing::stepLength(*max, -1);
                // A maximum has to stay above the base length. With a base of 1500, a step down
                // that lands on 1500 fails the test and the limit is dropped, after which the
                // stepper offers no further step down.
                const std::optional<int64_t> value =
                    next > base ? std::optional<int64_t>(next) : std::nullopt;
                change([=](const JsonPtr& doc) {
                    return editing::setOpen(doc, ref, true, min, value);
                });
            })
                : std::function<void()>(),
            [this, ref, min, max, base] {
                // With no limit yet, the first step up starts from the base length. The minimum is
                // passed on unchanged so that the edit does not lose it.
                const int64_t next = editing::stepLength(max ? *max : base, +1);
                change([=](const JsonPtr& doc) {
                    return editing::setOpen(doc, ref, true, min, next);
                });
            },
            t->editorOpenMax());
        rows << titledRow(t->editorOpenMax(), std::nullopt, stepper);
    }
    const auto grace = period.grace;
    rows << new ui::ToggleRow(
        t->editorWaitTitle(), t->editorWaitCaption(), period.confirm, [this, ref, grace](bool on) {
            change([=](const JsonPtr& doc) { return editing::setAdvance(doc, ref, on, grace); });
        });
    if (period.confirm) {
        auto* stepper = new ui::FocusStepper(
            grace ? util::fmtDuration(static_cast<double>(*grace)) : t->editorNever(),
            grace ? std::function<void()>([this, ref, grace] {
                const int64_t next = editing::stepLength(*grace, -1);
                // When the step down gives back the same number, the grace is already at its
                // lowest, and one more tap turns it into none, shown as "never". From there the
                // first step up gives 10.
                const std::optional<int64_t> value =
                    next == *grace ? std::nullopt : std::optional<int64_t>(next);
                change(
                    [=](const JsonPtr& doc) { return editing::setAdvance(doc, ref, true, value); });
            })
                  : std::function<void()>(),
            [this, ref, grace] {
                const int64_t next = grace ? editing::stepLength(*grace, +1) : 10;
                change(
                    [=](const JsonPtr& doc) { return editing::setAdvance(doc, ref, true, next); });
            },
            t->editorGrace());
        rows << titledRow(t->editorGrace(), std::nullopt, stepper);
    }
    if (!open) {
        // A missing or non-boolean flex falls back on the kind in the document: on for "focus",
        // off for the others. Null is handed on when the choice equals that default, so for focus
        // on gives null and off gives false, while for a break on gives true and off gives null.
        const bool flexDefault = textAt(m_periodMap, "kind") == "focus";
        const auto flex = m_periodMap.find("flex");
        const bool on =
            flex != m_periodMap.end() && flex->is_boolean() ? flex->get<bool>() : flexDefault;
        rows << new ui::ToggleRow(
            t->editorFlexTitle(), t->editorFlexCaption(), on, [this, ref, flexDefault](bool value) {
                change([=](const JsonPtr& doc) {
                    return editing::setPeriodField(
                        doc, ref, "flex", value == flexDefault ? Json(nullptr) : Json(value));
                });
            });
    }
    return rows;
}

// Edits from these rows carry no round-only choice, even when the card is set to this round, and
// inside a group the colour and playlist captions say that every round is meant.
QList<QWidget*> PeriodCard::lookRows() {
    const auto* t = m_in.texts.get();
    const engine::Period& period = m_in.period;
    const editing::SourceRef ref = m_in.ref;
    QList<QWidget*> rows;
    rows << new ui::KitLabel(m_inGroup ? t->editorColourEveryRound() : t->editorColour(),
                             theme::FocusType::caption(), &Palette::inkSoft);
    const std::optional<QString> color =
        period.color ? std::optional<QString>(q(*period.color)) : std::nullopt;
    rows << new ui::SwatchRow(color, [this, ref, color](const QString& picked) {
        // Picking the swatch that is already chosen hands on null instead of the colour, the same
        // edit as the button below that goes back to the kind's colour.
        const Json value = color && *color == picked ? Json(nullptr) : Json(picked.toStdString());
        change(
            [=](const JsonPtr& doc) { return editing::setPeriodField(doc, ref, "color", value); });
    });
    if (period.color) {
        auto* use = new ui::QuietButton(
            t->editorUseKindColour(l10n::kindName(q(period.kind), t).toLower()), [this, ref] {
                change([=](const JsonPtr& doc) {
                    return editing::setPeriodField(doc, ref, "color", Json(nullptr));
                });
            });
        rows << leftAligned(use);
    }
    rows << new ui::KitLabel(t->editorSoundAtStart(), theme::FocusType::caption(),
                             &Palette::inkSoft);
    const std::vector<std::pair<std::optional<std::string>, QString>> sounds = {
        {std::nullopt, t->editorSoundUsual()}, {"focus", t->editorSoundFocusChime()},
        {"break", t->editorSoundBreakChime()}, {"cue", t->editorSoundTick()},
        {"done", t->editorSoundBells()},       {"none", t->editorSoundSilent()}};
    QList<QWidget*> pills;
    for (const auto& [value, label] : sounds) {
        // Two absent values compare equal, so the "usual" pill is chosen when the period sets no
        // sound. "none" is a value of its own and means silence. A sound outside the list leaves
        // no pill chosen.
        const bool chosen = value == period.sound;
        pills << new ui::Pill(label, chosen, [this, ref, value] {
            const Json v = value ? Json(*value) : Json(nullptr);
            change(
                [=](const JsonPtr& doc) { return editing::setPeriodField(doc, ref, "sound", v); });
        });
    }
    rows << wrapRow(pills, 8);
    rows << new CommitField(
        m_inGroup ? t->editorPlaylistEveryRound() : t->editorPlaylist(),
        period.music ? std::optional<QString>(q(*period.music)) : std::nullopt,
        [this, ref](const std::optional<QString>& value) {
            // An emptied field arrives as no value and is handed on as null.
            const Json v = value ? Json(value->toStdString()) : Json(nullptr);
            change(
                [=](const JsonPtr& doc) { return editing::setPeriodField(doc, ref, "music", v); });
        },
        t->editorPlaylistHint(), 1,
        [t](const QString& link) -> std::optional<QString> {
            // No value means the link is accepted; a text is the message CommitField shows under
            // the field while it holds the value back.
            if (isMusicLink(link)) return std::nullopt;
            return t->editorPlaylistNeedsHttps();
        });
    return rows;
}

}  // namespace quill::features::editor
