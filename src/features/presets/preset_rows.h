#pragma once

#include "state/stored_preset.h"
#include "ui/surface.h"

#include <QPointer>
#include <QRect>
#include <QScrollArea>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quill::features::common {
class PresetRow;
}

namespace quill::features::presets {

// Where the rows of a list stand: each row's top, with a 1-high divider between
// neighbours, and the height of them all. A plain value; any thread.
class RowStack {
public:
    // Takes the heights of the rows, in order.
    void assign(const std::vector<int>& heights);

    size_t size() const { return m_tops.empty() ? 0 : m_tops.size() - 1; }
    int top(size_t row) const { return m_tops[row]; }
    // The row's height: from its top to the divider under it.
    int height(size_t row) const { return m_tops[row + 1] - 1 - m_tops[row]; }
    // From the first row's top to the last row's bottom; 0 without rows.
    int total() const { return size() == 0 ? 0 : m_tops.back() - 1; }
    // The rows [first, last) that overlap the band [from, to); an empty range
    // where none does.
    std::pair<size_t, size_t> rowsIn(int from, int to) const;

private:
    std::vector<int> m_tops;  // one per row, then the top a next row would have
};

// The presets tab's list of presets in one rounded group, a divider between
// neighbours. However long the list, rows exist only for the presets in view and
// about a view's height above and below it; the others take their place in the
// height (measured once shown, guessed before), so a list of thousands costs no
// more to show, to scroll or to change than a list of a screenful. Rows are kept
// by preset id and rebuilt only when their record changed. UI thread only.
class PresetRowsView : public ui::Surface {
    Q_OBJECT
public:
    // Builds the row of a preset; the view owns the rows it builds.
    using MakeRow = std::function<common::PresetRow*(const state::StoredPreset&)>;

    explicit PresetRowsView(MakeRow makeRow, QWidget* parent = nullptr);
    ~PresetRowsView() override;

    // How many rows are built with the list before anything is in view (a tall
    // window's worth).
    static constexpr size_t kFirstRows = 14;

    // The scroll area this view lies in: its scrolls and resizes move the rows
    // built. Without one, only the first rows are built.
    void setScrollArea(QScrollArea* scroll);
    // Shows `presets` (none: no presets) in their order. The list is kept, not
    // copied; the pass over it reads no preset's data, so a list of thousands
    // where a few changed costs little more than a short one.
    void setPresets(std::shared_ptr<const std::vector<state::StoredPreset>> presets);
    // Builds, keeps or drops rows for what is in view now (after a scroll).
    void follow();
    // Builds every row again (the language changed).
    void rebuildRows();

    // The rows built, in the list's order.
    std::vector<common::PresetRow*> rows() const;
    const RowStack& stack() const { return m_stack; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Built {
        QPointer<common::PresetRow> row;
        const void* identity = nullptr;  // the record the row was built from
    };
    // A row's height measured at the current width. Holds its record, so no other
    // record takes its identity while the height is known.
    struct Measured {
        state::StoredPreset preset;
        int height = 0;
        uint64_t seen = 0;  // the last list that held the record
    };
    // The band of this view whose rows are built.
    std::pair<int, int> band() const;
    int guess() const;
    int measure(common::PresetRow* row) const;
    Built& rowAt(size_t index);
    void drop(Built& built);
    void place();

    MakeRow m_makeRow;
    QPointer<QScrollArea> m_scroll;
    std::shared_ptr<const std::vector<state::StoredPreset>> m_list;
    std::vector<int> m_heights;
    RowStack m_stack;
    std::unordered_map<std::string, Built> m_built;
    // Heights measured at the current width, by record identity: only records of
    // the list shown.
    std::unordered_map<const void*, Measured> m_measured;
    uint64_t m_lists = 0;
    int m_measuredWidth = -1;
    int m_lastMeasured = 0;
    size_t m_first = 0;
    size_t m_last = 0;
    bool m_following = false;
};

}  // namespace quill::features::presets
