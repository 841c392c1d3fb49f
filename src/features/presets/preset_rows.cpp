#include "features/presets/preset_rows.h"

#include "features/common/shared_views.h"
#include "theme/focus_context.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <tuple>
#include <unordered_set>

namespace quill::features::presets {

namespace {

// The height a row is given before it was ever shown: about one with a strip.
constexpr int kGuessedHeight = 72;

// The same for every copy of a record and different for any other record alive.
// The id's address is worked out from the record's handle without reading its
// data, so a pass over thousands of presets touches only the list itself.
const void* identity(const state::StoredPreset& preset) {
    return &preset.id();
}

}  // namespace

void RowStack::assign(const std::vector<int>& heights) {
    m_tops.resize(heights.size() + 1);
    int top = 0;
    for (size_t i = 0; i < heights.size(); ++i) {
        m_tops[i] = top;
        top += std::max(0, heights[i]) + 1;
    }
    m_tops[heights.size()] = top;
}

std::pair<size_t, size_t> RowStack::rowsIn(int from, int to) const {
    const size_t n = size();
    if (n == 0 || from >= to) return {0, 0};
    // The first row whose bottom lies below `from`: the next row's top, less its
    // divider, is past `from`.
    const auto first = std::upper_bound(m_tops.begin() + 1, m_tops.end(), from + 1);
    // The first row whose top is at `to` or later.
    const auto last = std::lower_bound(m_tops.begin(), m_tops.end() - 1, to);
    const auto a = static_cast<size_t>(first - (m_tops.begin() + 1));
    const auto b = static_cast<size_t>(last - m_tops.begin());
    return a < b ? std::pair{a, b} : std::pair{a, a};
}

PresetRowsView::PresetRowsView(MakeRow makeRow, QWidget* parent)
    : Surface(24, parent),
      m_makeRow(std::move(makeRow)),
      m_list(std::make_shared<const std::vector<state::StoredPreset>>()) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

PresetRowsView::~PresetRowsView() = default;

void PresetRowsView::setScrollArea(QScrollArea* scroll) {
    if (m_scroll) m_scroll->viewport()->removeEventFilter(this);
    m_scroll = scroll;
    if (!scroll) return;
    scroll->viewport()->installEventFilter(this);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { follow(); });
}

bool PresetRowsView::eventFilter(QObject* watched, QEvent* event) {
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize) follow();
    return Surface::eventFilter(watched, event);
}

int PresetRowsView::guess() const {
    return m_lastMeasured > 0 ? m_lastMeasured : kGuessedHeight;
}

std::pair<int, int> PresetRowsView::band() const {
    QRect view;
    if (m_scroll) {
        QWidget* viewport = m_scroll->viewport();
        if (viewport->isAncestorOf(this))
            view = QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    }
    if (view.height() <= 0) return {0, static_cast<int>(kFirstRows) * (guess() + 1)};
    // What is in view, and a view's height above and below it, so a scroll by a
    // page shows rows that are there already.
    return {view.top() - view.height(), view.top() + 2 * view.height()};
}

int PresetRowsView::measure(common::PresetRow* row) const {
    const int w = width();
    const int height =
        w > 0 && row->hasHeightForWidth() ? row->heightForWidth(w) : row->sizeHint().height();
    return std::max(height, row->minimumSizeHint().height());
}

PresetRowsView::Built& PresetRowsView::rowAt(size_t index) {
    const state::StoredPreset& preset = (*m_list)[index];
    Built& built = m_built[preset.id()];
    const void* record = identity(preset);
    if (!built.row || built.identity != record) {
        if (built.row) drop(built);
        built.row = m_makeRow(preset);
        built.row->setParent(this);
        built.identity = record;
        m_measured.erase(record);
    }
    return built;
}

void PresetRowsView::drop(Built& built) {
    built.row->hide();
    built.row->deleteLater();
    built.row = nullptr;
}

void PresetRowsView::setPresets(std::shared_ptr<const std::vector<state::StoredPreset>> presets) {
    if (presets)
        m_list = std::move(presets);
    else
        m_list = std::make_shared<const std::vector<state::StoredPreset>>();
    const std::vector<state::StoredPreset>& list = *m_list;
    const uint64_t seen = ++m_lists;
    m_heights.resize(list.size());
    const int guessed = guess();
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const auto known = m_measured.find(identity(list[i]));
        if (known == m_measured.end()) {
            m_heights[i] = guessed;
            continue;
        }
        m_heights[i] = known->second.height;
        if (known->second.seen != seen) ++kept;
        known->second.seen = seen;
    }
    // Records that left the list give up their heights.
    if (kept != m_measured.size())
        std::erase_if(m_measured, [seen](const auto& item) { return item.second.seen != seen; });
    m_stack.assign(m_heights);
    m_first = m_last = 0;
    updateGeometry();
    follow();
}

void PresetRowsView::rebuildRows() {
    for (auto& [id, built] : m_built) built.identity = nullptr;
    follow();
}

void PresetRowsView::follow() {
    // Placing rows moves no scroll bar, but a resize of this view during a pass
    // must not start another one inside it.
    if (m_following) return;
    m_following = true;
    if (width() != m_measuredWidth) {
        m_measured.clear();
        m_measuredWidth = width();
    }
    const int totalBefore = m_stack.total();
    size_t first = 0;
    size_t last = 0;
    // Rows measured for the first time move the rows after them; a few passes
    // settle the band (heights only change from a guess to a measure once).
    for (int pass = 0; pass < 4; ++pass) {
        const auto [from, to] = band();
        std::tie(first, last) = m_stack.rowsIn(from, to);
        bool moved = false;
        for (size_t i = first; i < last; ++i) {
            Built& built = rowAt(i);
            const state::StoredPreset& preset = (*m_list)[i];
            auto known = m_measured.find(identity(preset));
            if (known == m_measured.end()) {
                known =
                    m_measured
                        .emplace(identity(preset), Measured{preset, measure(built.row), m_lists})
                        .first;
                m_lastMeasured = known->second.height;
            }
            if (known->second.height != m_heights[i]) {
                m_heights[i] = known->second.height;
                moved = true;
            }
        }
        if (!moved) break;
        m_stack.assign(m_heights);
    }
    m_first = first;
    m_last = last;

    // Rows out of the band go; a row is built again when it comes back into view.
    std::unordered_set<std::string> kept;
    kept.reserve(last - first);
    for (size_t i = first; i < last; ++i) kept.insert((*m_list)[i].id());
    for (auto it = m_built.begin(); it != m_built.end();) {
        if (kept.count(it->first) == 0) {
            if (it->second.row) drop(it->second);
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
    place();
    m_following = false;
    if (m_stack.total() != totalBefore) updateGeometry();
}

void PresetRowsView::place() {
    for (size_t i = m_first; i < m_last; ++i) {
        common::PresetRow* row = m_built.at((*m_list)[i].id()).row;
        const QRect where(0, m_stack.top(i), width(), m_stack.height(i));
        if (row->geometry() != where) row->setGeometry(where);
        if (row->isHidden()) row->show();
    }
    update();
}

std::vector<common::PresetRow*> PresetRowsView::rows() const {
    std::vector<common::PresetRow*> out;
    out.reserve(m_last - m_first);
    for (size_t i = m_first; i < m_last; ++i) {
        const auto built = m_built.find((*m_list)[i].id());
        if (built != m_built.end() && built->second.row) out.push_back(built->second.row);
    }
    return out;
}

QSize PresetRowsView::sizeHint() const {
    return {0, m_stack.total()};
}

QSize PresetRowsView::minimumSizeHint() const {
    return sizeHint();
}

void PresetRowsView::paintEvent(QPaintEvent* event) {
    Surface::paintEvent(event);
    if (m_last <= m_first) return;
    QPainter p(this);
    const QColor line = theme::FocusContext::c(this).line;
    for (size_t i = m_first; i + 1 < m_last; ++i)
        p.fillRect(QRect(0, m_stack.top(i + 1) - 1, width(), 1), line);
}

void PresetRowsView::resizeEvent(QResizeEvent* event) {
    Surface::resizeEvent(event);
    follow();
}

void PresetRowsView::moveEvent(QMoveEvent* event) {
    Surface::moveEvent(event);
    follow();
}

void PresetRowsView::showEvent(QShowEvent* event) {
    Surface::showEvent(event);
    follow();
}

}  // namespace quill::features::presets
