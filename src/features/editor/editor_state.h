#pragma once

#include "editing/source_ref.h"
#include "engine/json.h"
#include "engine/types.h"
#include "features/common/draft.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The preset editor's state without its widgets: the draft being edited, the one
// edit path with its undo stack, the selection and the editor's round-only choice.
// Every document the editor holds is expanded exactly once; the expansion travels
// with the document onto the undo stack, so an undo costs no expansion. Undo entries
// are the earlier documents themselves (shared, immutable), never copies.
// UI thread only.
namespace quill::features::editor {

// A document with its timeline and the source of every timeline period (none when
// a repeat group lies inside another one). Immutable.
struct Expanded {
    JsonPtr doc;
    engine::Timeline timeline;
    std::optional<std::vector<editing::SourceRef>> refs;
    // False only for an opening document that the engine refuses (no timeline).
    bool expands = true;

    // Expands `doc` once; throws the engine's SeqError for a document it refuses.
    static std::shared_ptr<const Expanded> of(const JsonPtr& doc);
};
using ExpandedPtr = std::shared_ptr<const Expanded>;

// The layout switch: the list and the side column from 760 px on. A width that is
// not a number is narrow.
inline constexpr double kWideFrom = 760;
inline constexpr int kSideColumn = 400;
bool isWide(double availableWidth);

// The height fraction of the editor's sheets: the window below the strip panel, 8 px
// under it, between half and nine tenths of the window; half before the strip is laid
// out (no bottom edge yet).
double sheetHeight(double windowHeight, std::optional<double> stripBottom);

class EditorState {
public:
    // Takes the draft as opened. A draft whose document does not expand is kept and
    // shown without a timeline (expanded() null) until an accepted change.
    explicit EditorState(common::Draft draft);

    const common::Draft& draft() const { return m_draft; }
    // The name the editor was opened with, as it was.
    const std::string& openedName() const { return m_openedName; }
    // The current document's expansion, or null for an opening draft that does not
    // expand.
    const Expanded* expanded() const { return m_expanded.get(); }
    const ExpandedPtr& expandedPtr() const { return m_expanded; }
    bool editable() const { return m_expanded && m_expanded->refs.has_value(); }

    std::optional<int> selected() const { return m_selected; }
    // The selected period's source, when there is one and references exist.
    std::optional<editing::SourceRef> selectedRef() const;
    bool roundOnly() const { return m_roundOnly; }
    bool canUndo() const { return !m_undo.empty(); }

    // Runs after every state change.
    std::function<void()> onChanged;

    // The one edit path: expands `doc` and, when the engine accepts it, keeps the
    // current document for undo and makes `doc` current. A refused document (SeqError)
    // changes nothing and answers false. Every accepted call is one undo step.
    bool change(const JsonPtr& doc);
    // Builds the changed document from the current one and hands it to change(); the
    // builder's refusals (SeqError, the document operations' StateError) are dropped
    // the same way and change nothing.
    bool edit(const std::function<JsonPtr(const JsonPtr&)>& build);
    // Back to the previous document; no effect on an empty stack.
    void undo();

    // Selects i, or deselects when i is the selected index.
    void select(int index);
    void setSelected(std::optional<int> index);
    void setRoundOnly(bool roundOnly);
    // Moves a period among its siblings and keeps it selected; false (and nothing
    // changed) when the move would leave its list or the engine refuses it.
    bool move(const editing::SourceRef& ref, int offset);
    // Name, colour and icon: the draft changes directly, without undo.
    void setDraft(common::Draft draft);
    // Gives every period an id (for the scenes screen), without undo.
    void stampPeriodIds();

private:
    void changed();
    void clampSelection();

    common::Draft m_draft;
    std::string m_openedName;
    ExpandedPtr m_expanded;
    std::vector<ExpandedPtr> m_undo;
    std::optional<int> m_selected;
    bool m_roundOnly = false;
};

// Whether the period card offers "Remove" for the period at `ref`: the timeline has
// more than one period and removing it would not empty the sequence (a document
// whose only node is a repeated group with one body period cannot lose it).
bool canRemove(const Json& doc, const engine::Timeline& timeline, const editing::SourceRef& ref);

// ---- Where the period card writes (every round, or this round only)

// The kind: the period's (or body period's) "kind"; with thisRoundOnly the round's
// override, removed when it equals the body period's kind.
JsonPtr writeKind(const JsonPtr& doc, const editing::SourceRef& ref, const std::string& kind,
                  bool thisRoundOnly);
// The name: "label", removed when empty; with thisRoundOnly the round's override,
// removed when empty or equal to the body period's label.
JsonPtr writeLabel(const JsonPtr& doc, const editing::SourceRef& ref,
                   const std::optional<std::string>& label, bool thisRoundOnly);
// One ladder step of the length shown for this round (direction -1 or +1).
JsonPtr stepPeriodLength(const JsonPtr& doc, const editing::SourceRef& ref, int64_t shownBase,
                         int direction, bool thisRoundOnly);

// ---- The add-period sheet's result

// {"kind", "label" (trimmed, only when not empty), "duration" (ISO)}.
Json newPeriod(const std::string& kind, int64_t seconds, const std::string& name);

// ---- The cue sheet's values

struct CueForm {
    std::string name;
    bool pause = true;
    bool repeat = false;
    int64_t at = 0;
    int64_t length = 20;

    // A new cue in a period of `base` seconds: 60 % of it, down to a whole minute.
    static CueForm fresh(int64_t base, std::string defaultName);
    // An existing cue map.
    static CueForm of(const Json& cue);
    // A fresh map: "every" or "at", "duration", "mode", "label" (when not empty).
    Json toCue() const;
    bool canLowerAt() const { return at > 60; }
    bool canRaiseAt(int64_t base) const;
    bool canLowerLength() const { return length > 10; }
    bool canRaiseLength() const { return length < 600; }
};

// ---- The rounds sheet's values and result

struct RoundsBody {
    std::string name;
    int64_t seconds = 0;
};
struct RoundsSkip {
    int body = 0;
    int64_t round = 0;
    bool operator==(const RoundsSkip&) const = default;
};
struct RoundsForm {
    std::optional<int> group;  // the group the sheet works on; none: wrap on save
    int64_t times = 4;
    bool endOnFocus = true;
    bool ask = false;
    std::vector<RoundsBody> periods;
    std::vector<int64_t> ramps;      // per body index, signed seconds
    std::vector<int64_t> readRamps;  // as read, to write only what changed
    std::vector<RoundsSkip> skips;
    std::vector<RoundsSkip> broughtBack;

    // Reads the group that holds `ref` (or the first group) of `doc`. `kindName`
    // names a kind for a period that keeps its kind's default label.
    static RoundsForm of(const JsonPtr& doc, const std::optional<editing::SourceRef>& ref,
                         const std::function<std::string(const std::string&)>& kindName);

    // The ramp ladder: -600 … 600 seconds.
    static const std::vector<int64_t>& rampLadder();
    // Whether every ramped body period stays longer than zero in the last of `count`
    // rounds with `step` in place of body `index`'s step (index -1: none replaced).
    bool fits(int index, int64_t step, int64_t count) const;
    bool canLowerTimes() const { return times >= 2; }
    bool canRaiseTimes() const { return times < 20 && fits(-1, 0, times + 1); }
    std::optional<int64_t> rampUp(int index) const;
    std::optional<int64_t> rampDown(int index) const;  // only when it still fits
    std::vector<RoundsSkip> shownSkips() const;

    // The one document the sheet's result makes: once undoes the rounds.
    JsonPtr apply(const JsonPtr& doc, bool once) const;
};

// ---- The timing fold's summary parts

struct TimingTexts {
    QString open, waits, flex, noFlex, fixed;
};
QString timingSummary(const engine::Period& period, const Json& periodMap,
                      const TimingTexts& texts);

}  // namespace quill::features::editor
