/*
 * Holds the preset editor's current document and the helpers that turn the choices made in its
 * sheets into a new one. An edit runs from a builder through edit() to change(), which expands the
 * result first and only then pushes the old expansion onto the undo stack and replaces expansion
 * and draft together. State changes end in changed(), which drops a selection that no longer fits
 * before it calls the listener. The write helpers and sheet forms further down touch no editor
 * state: they work on the document or values passed in and return a result for the caller to hand
 * on.
 */
#include "features/editor/editor_state.h"

#include "editing/document_access.h"
#include "editing/document_edits.h"
#include "editing/editor_model.h"
#include "editing/knobs.h"
#include "editing/period_ids.h"
#include "editing/state_error.h"
#include "engine/duration.h"
#include "engine/expand.h"
#include "engine/prepare.h"

#include <algorithm>
#include <cmath>

namespace quill::features::editor {

// `doc` is dereferenced at once, so it must not be null. A refusal leaves as an exception before
// anything is returned, which is why a result from here has `expands` at true.
std::shared_ptr<const Expanded> Expanded::of(const JsonPtr& doc) {
    auto result = std::make_shared<Expanded>();
    result->doc = doc;
    result->timeline = engine::expand(*doc);
    result->refs = editing::sourceMap(*doc);
    return result;
}

// The bound itself counts as wide: 760 gives true, 759.5 gives false.
bool isWide(double availableWidth) {
    return !std::isnan(availableWidth) && availableWidth >= kWideFrom;
}

// A window 800 high with the strip ending at 200 gives (800 - 200 - 8) / 800 = 0.74. A strip
// ending at 500 gives 0.365, which is raised to 0.5. The negated test also sends a zero, negative
// or NaN height to 0.5, so the division never sees them.
double sheetHeight(double windowHeight, std::optional<double> stripBottom) {
    if (!stripBottom || !(windowHeight > 0)) return 0.5;
    const double fraction = (windowHeight - *stripBottom - 8) / windowHeight;
    return std::clamp(fraction, 0.5, 0.9);
}

// ---- EditorState

EditorState::EditorState(common::Draft draft)
    : m_draft(std::move(draft)), m_openedName(m_draft.name()) {
    try {
        m_expanded = Expanded::of(m_draft.definitionPtr());
    } catch (const engine::SeqError&) {
        // The refused document still gets a holder, without refs and with `expands` false.
        // change() can then push it like any other entry, and undo() finds its `doc` there.
        auto refused = std::make_shared<Expanded>();
        refused->doc = m_draft.definitionPtr();
        refused->expands = false;
        m_expanded = std::move(refused);
    }
}

// The index is checked against refs here, while clampSelection() checks it against the timeline.
// Without refs there is no source to give, even when a period is selected.
std::optional<editing::SourceRef> EditorState::selectedRef() const {
    const Expanded* e = expanded();
    if (!m_selected || !e || !e->refs) return std::nullopt;
    if (*m_selected < 0 || *m_selected >= static_cast<int>(e->refs->size())) return std::nullopt;
    return (*e->refs)[*m_selected];
}

bool EditorState::change(const JsonPtr& doc) {
    if (!doc) return false;
    ExpandedPtr next;
    try {
        // Expansion can refuse the document, so it runs into a local before any member changes. A
        // SeqError then leaves the draft, the undo stack and the selection as they were, and the
        // listener is not called.
        next = Expanded::of(doc);
    } catch (const engine::SeqError&) {
        return false;
    }
    // The old expansion has to reach the stack before m_expanded is overwritten. It carries its
    // own document, so nothing else is saved for undo.
    m_undo.push_back(std::move(m_expanded));
    m_expanded = std::move(next);
    m_draft = m_draft.copyWith({.definition = doc});
    changed();
    return true;
}

// A builder may also return null to call the edit off, since change() answers false for it.
// Exceptions other than the two caught here pass on to the caller.
bool EditorState::edit(const std::function<JsonPtr(const JsonPtr&)>& build) {
    JsonPtr next;
    try {
        next = build(m_draft.definitionPtr());
    } catch (const engine::SeqError&) {
        return false;
    } catch (const editing::StateError&) {
        return false;
    }
    return change(next);
}

// The entry is moved out before it is popped, and there is no redo stack, so the document being
// left is not kept here. The selection is not part of an entry: the index stays if it still fits
// the restored timeline.
void EditorState::undo() {
    if (m_undo.empty()) return;
    m_expanded = std::move(m_undo.back());
    m_undo.pop_back();
    m_draft = m_draft.copyWith({.definition = m_expanded->doc});
    changed();
}

void EditorState::select(int index) {
    m_selected = m_selected == index ? std::nullopt : std::optional<int>(index);
    changed();
}

// An index outside the timeline is accepted here but cleared by changed() before the listener
// runs.
void EditorState::setSelected(std::optional<int> index) {
    m_selected = index;
    changed();
}

void EditorState::setRoundOnly(bool roundOnly) {
    m_roundOnly = roundOnly;
    changed();
}

// A successful move calls the listener twice: once from change(), while the old index is still
// selected, and once from setSelected() with the period's new place.
bool EditorState::move(const editing::SourceRef& ref, int offset) {
    JsonPtr moved;
    try {
        moved = editing::movePeriod(m_draft.definitionPtr(), ref, offset);
    } catch (const engine::SeqError&) {
        return false;
    } catch (const editing::StateError&) {
        return false;
    }
    // Getting the same document back means nothing moved, so no undo step is made.
    if (moved == m_draft.definitionPtr()) return false;
    // This is where the period will be found after the move. With offset +1, body period 1 of node
    // 2 in round 3 becomes body 2 of the same node and round, while a top-level period at node 2
    // becomes node 3.
    const editing::SourceRef after =
        ref.body ? editing::SourceRef{ref.node, *ref.body + offset, ref.round}
                 : editing::SourceRef{ref.node + offset, std::nullopt, std::nullopt};
    // A refused move leaves the selection where it was.
    if (!change(moved)) return false;
    // The search runs over the new refs, as change() has already replaced the expansion. When the
    // place is not among them, the selection is cleared.
    std::optional<int> found;
    if (const Expanded* e = expanded(); e && e->refs) {
        const auto& refs = *e->refs;
        const auto it = std::find(refs.begin(), refs.end(), after);
        if (it != refs.end()) found = static_cast<int>(it - refs.begin());
    }
    setSelected(found);
    return true;
}

void EditorState::setDraft(common::Draft draft) {
    // A draft that keeps the same document keeps its expansion too, so a change of name or colour
    // costs no expansion.
    const bool sameDoc = draft.definitionPtr() == m_draft.definitionPtr();
    m_draft = std::move(draft);
    if (!sameDoc) {
        try {
            m_expanded = Expanded::of(m_draft.definitionPtr());
        } catch (const engine::SeqError&) {
            // Only name, colour and icon come this way; the document stays the last
            // accepted one.
        }
    }
    changed();
}

// When the ids add nothing, the same document comes back and the listener is not called. Otherwise
// draft and expansion are replaced in place and the undo stack is left alone.
void EditorState::stampPeriodIds() {
    const JsonPtr stamped = editing::withPeriodIds(m_draft.definitionPtr());
    if (stamped == m_draft.definitionPtr()) return;
    m_draft = m_draft.copyWith({.definition = stamped});
    try {
        m_expanded = Expanded::of(stamped);
    } catch (const engine::SeqError&) {
        auto refused = std::make_shared<Expanded>();
        refused->doc = stamped;
        refused->expands = false;
        m_expanded = std::move(refused);
    }
    changed();
}

// An index past the end is dropped, not pulled back: with five periods left, a selected 5 becomes
// no selection instead of 4.
void EditorState::clampSelection() {
    const Expanded* e = expanded();
    if (m_selected &&
        (!e || *m_selected < 0 || *m_selected >= static_cast<int>(e->timeline.periods.size())))
        m_selected.reset();
}

void EditorState::changed() {
    // Clamping comes first so that the listener never reads an index the current timeline lacks.
    clampSelection();
    if (onChanged) onChanged();
}

// ---- Removal

bool canRemove(const Json& doc, const engine::Timeline& timeline, const editing::SourceRef& ref) {
    // The timeline counts repeated periods, so this test alone is not enough: a lone group with
    // one body period and four rounds has four entries, passes here, and is turned down by the
    // body size at the end.
    if (timeline.periods.size() <= 1) return false;
    const auto seq = doc.find("sequence");
    if (seq == doc.end() || !seq->is_array()) return false;
    if (seq->size() > 1) return true;
    if (!ref.body) return false;
    // The only node is a group: its last body period would take the whole sequence.
    const Json& node = (*seq)[0];
    const auto body = node.find("body");
    return body != node.end() && body->is_array() && body->size() > 1;
}

// ---- Where the period card writes

namespace {

// A missing key and a value that is not a string both read as the empty string, so callers need no
// separate check.
std::string textAt(const Json& map, const char* key) {
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

JsonPtr writeKind(const JsonPtr& doc, const editing::SourceRef& ref, const std::string& kind,
                  bool thisRoundOnly) {
    if (thisRoundOnly) {
        const Json body = editing::periodAt(*doc, ref);
        // Null stands for "no override". If the body period is "focus", choosing "focus" for a
        // round passes null, and choosing "short-break" passes that string.
        return editing::setInRound(doc, ref, "kind",
                                   kind == textAt(body, "kind") ? Json(nullptr) : Json(kind));
    }
    return editing::setPeriodField(doc, ref, "kind", kind);
}

JsonPtr writeLabel(const JsonPtr& doc, const editing::SourceRef& ref,
                   const std::optional<std::string>& label, bool thisRoundOnly) {
    // Only a missing or zero-length label counts as empty. The text is not trimmed here, so a
    // label of spaces is written as it is.
    const bool empty = !label || label->empty();
    if (thisRoundOnly) {
        const Json body = editing::periodAt(*doc, ref);
        const bool same = !empty && *label == textAt(body, "label");
        return editing::setInRound(doc, ref, "label", empty || same ? Json(nullptr) : Json(*label));
    }
    return editing::setPeriodField(doc, ref, "label", empty ? Json(nullptr) : Json(*label));
}

// The step starts from the length shown, not from one read out of the document, so the caller must
// pass the value the user sees.
JsonPtr stepPeriodLength(const JsonPtr& doc, const editing::SourceRef& ref, int64_t shownBase,
                         int direction, bool thisRoundOnly) {
    return editing::setLength(doc, ref, editing::stepLength(shownBase, direction), thisRoundOnly);
}

// ---- The add-period sheet

namespace {

// Strips spaces, tabs and line breaks at both ends. Text made only of these gives an empty string,
// which the callers take as "no label".
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

Json newPeriod(const std::string& kind, int64_t seconds, const std::string& name) {
    Json period = Json::object();
    period["kind"] = kind;
    const std::string label = trimmed(name);
    if (!label.empty()) period["label"] = label;
    period["duration"] = engine::formatDuration(seconds);
    return period;
}

// ---- The cue sheet

CueForm CueForm::fresh(int64_t base, std::string defaultName) {
    CueForm form;
    form.name = std::move(defaultName);
    // A base of 1450 gives 870, cut down to 840. A base below 100 seconds ends at 0, because 60 %
    // of it is less than a full minute.
    const auto point = static_cast<int64_t>(std::llround(static_cast<double>(base) * 0.6));
    form.at = point / 60 * 60;
    return form;
}

CueForm CueForm::of(const Json& cue) {
    CueForm form;
    form.name = textAt(cue, "label");
    form.pause = textAt(cue, "mode") == "pause";
    form.repeat = cue.contains("every");
    // "every" wins when both keys are present, and a cue with neither starts at zero. The
    // conditional makes a temporary, which the const reference keeps alive until the function
    // ends.
    const Json& point = form.repeat ? cue.at("every") : cue.value("at", Json("PT0S"));
    form.at = engine::parseDuration(point);
    // A cue without a duration reads as 0, not as the form's default of 20.
    form.length = cue.contains("duration") ? engine::parseDuration(cue.at("duration")) : 0;
    return form;
}

Json CueForm::toCue() const {
    Json cue = Json::object();
    cue[repeat ? "every" : "at"] = engine::formatDuration(at);
    cue["duration"] = engine::formatDuration(length);
    cue["mode"] = pause ? "pause" : "along";
    const std::string label = trimmed(name);
    if (!label.empty()) cue["label"] = label;
    return cue;
}

// The next step must stay strictly inside the period: one that lands exactly on `base` is refused.
bool CueForm::canRaiseAt(int64_t base) const {
    return editing::stepLength(at, +1) < base;
}

// ---- The rounds sheet

namespace {

std::string defaultLabel(const std::string& kind) {
    if (kind == "focus") return "Focus";
    if (kind == "short-break") return "Short break";
    if (kind == "long-break") return "Long break";
    if (kind == "transition") return "Get ready";
    return "Custom";
}

}  // namespace

RoundsForm RoundsForm::of(const JsonPtr& doc, const std::optional<editing::SourceRef>& ref,
                          const std::function<std::string(const std::string&)>& kindName) {
    RoundsForm form;
    form.group = editing::groupFor(*doc, ref);
    if (!form.group) return form;
    const int g = *form.group;
    const Json& stored = editing::detail::groupAt(*doc, g);
    // Rounds and body periods are read from the plain form, while endOnFocus, asking, ramps and
    // skips come from the document itself. `plain` must stay in scope, because `group` and `body`
    // refer into it.
    const JsonPtr plain = engine::plainOf(doc);
    const Json& group = editing::detail::groupAt(*plain, g);
    form.times = json::wholeNumber(group.value("repeat", Json(4))).value_or(4);
    form.endOnFocus = stored.value("endOnFocus", Json(false)) == Json(true);
    form.ask = editing::asksRounds(*doc, g);
    const Json& body = group.at("body");
    for (size_t i = 0; i < body.size(); ++i) {
        const Json& period = body[i];
        const std::string kind = textAt(period, "kind");
        std::string name = textAt(period, "label");
        if (name.empty()) name = defaultLabel(kind);
        // A label equal to its kind's default counts as not renamed, so a "focus" period labelled
        // "Focus" is shown under the name kindName gives.
        if (name == defaultLabel(kind) && kindName) name = kindName(kind);
        const int64_t seconds =
            period.contains("duration") ? engine::parseDuration(period.at("duration")) : 0;
        form.periods.push_back({name, seconds});
        const int64_t ramp = editing::rampOf(*doc, g, static_cast<int>(i));
        form.ramps.push_back(ramp);
        for (int64_t round : editing::skippedRounds(*doc, g, static_cast<int>(i)))
            form.skips.push_back({static_cast<int>(i), round});
    }
    form.readRamps = form.ramps;
    return form;
}

const std::vector<int64_t>& RoundsForm::rampLadder() {
    // The steps must stay in ascending order: rampUp() takes the first one above the current ramp
    // and rampDown() the last one below it.
    static const std::vector<int64_t> ladder = {-600, -300, -180, -120, -60, 0,
                                                60,   120,  180,  300,  600};
    return ladder;
}

// A steady ramp is shortest in its last round when it is negative, so only that round is tested.
// 1500 seconds with a step of -300 fits 5 rounds (300 left) but not 6 (0 left). Periods without a
// ramp are skipped, whatever their length.
bool RoundsForm::fits(int index, int64_t step, int64_t count) const {
    for (size_t i = 0; i < periods.size(); ++i) {
        const int64_t s = static_cast<int>(i) == index ? step : (i < ramps.size() ? ramps[i] : 0);
        if (s == 0) continue;
        if (periods[i].seconds + s * (count - 1) <= 0) return false;
    }
    return true;
}

std::optional<int64_t> RoundsForm::rampUp(int index) const {
    const int64_t now = ramps.at(static_cast<size_t>(index));
    for (int64_t step : rampLadder())
        if (step > now) return step;
    return std::nullopt;
}

// A ramp between two steps moves to the next lower one, so -90 goes to -120. A 120 second period
// over 4 rounds cannot go from 0 to -60, as its last round would be at -60 seconds.
std::optional<int64_t> RoundsForm::rampDown(int index) const {
    const int64_t now = ramps.at(static_cast<size_t>(index));
    std::optional<int64_t> below;
    for (int64_t step : rampLadder())
        if (step < now) below = step;
    if (!below || !fits(index, *below, times)) return std::nullopt;
    return below;
}

std::vector<RoundsSkip> RoundsForm::shownSkips() const {
    std::vector<RoundsSkip> shown;
    for (const RoundsSkip& skip : skips)
        if (std::find(broughtBack.begin(), broughtBack.end(), skip) == broughtBack.end())
            shown.push_back(skip);
    return shown;
}

JsonPtr RoundsForm::apply(const JsonPtr& doc, bool once) const {
    if (once) return group ? editing::ungroup(doc, *group) : doc;
    JsonPtr next;
    // A freshly wrapped group is addressed as node 0 by the steps that follow.
    int g = 0;
    if (group) {
        g = *group;
        next = editing::setRounds(doc, g, times, endOnFocus);
    } else {
        next = editing::wrapInRounds(doc, times, endOnFocus);
    }
    // At most one of these two lines acts, and neither does when the group already matches the
    // choice.
    if (ask && !editing::asksRounds(*next, g)) next = editing::askRounds(next, g);
    if (!ask && editing::asksRounds(*next, g)) next = editing::fixRounds(next, g);
    for (size_t i = 0; i < ramps.size(); ++i) {
        // A ramp with no value read counts as 0 before, so only a ramp that differs from what the
        // sheet first showed is written.
        const int64_t read = i < readRamps.size() ? readRamps[i] : 0;
        if (ramps[i] != read) next = editing::setRamp(next, g, static_cast<int>(i), ramps[i]);
    }
    for (const RoundsSkip& skip : broughtBack)
        next = editing::skipInRound(next, g, skip.body, skip.round, false);
    return next;
}

// ---- The timing fold

QString timingSummary(const engine::Period& period, const Json& periodMap,
                      const TimingTexts& texts) {
    QStringList parts;
    if (period.open) parts << texts.open;
    if (period.confirm) parts << texts.waits;
    // Flex is mentioned only when it is set explicitly and differs from the kind's default. A
    // focus period with flex false adds noFlex, one with flex true adds nothing, and a break with
    // flex true adds flex.
    const bool flexDefault = textAt(periodMap, "kind") == "focus";
    const auto flex = periodMap.find("flex");
    if (!period.open && flex != periodMap.end() && flex->is_boolean() &&
        flex->get<bool>() != flexDefault)
        parts << (flex->get<bool>() ? texts.flex : texts.noFlex);
    if (parts.isEmpty()) return texts.fixed;
    QString summary = parts.front();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString part = parts[i];
        // Later parts join the sentence in lower case, so "Open" and "Waits" become "Open, waits".
        if (!part.isEmpty()) part[0] = part[0].toLower();
        summary += QStringLiteral(", ") + part;
    }
    return summary;
}

}  // namespace quill::features::editor
