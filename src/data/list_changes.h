#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quill::data {

// A list of rows told as its changes from the list before it (from none, for the
// first): the new list is `stretches` in order, each either `count` rows of the
// list before from position `from` on, or (`from` == kSent) the next `count`
// rows of `rows`. A long list where one row arrived, changed or left travels as a
// few stretches and that row.
template <class Row>
struct ListChanges {
    static constexpr size_t kSent = SIZE_MAX;
    struct Stretch {
        size_t from = kSent;
        size_t count = 0;
        bool operator==(const Stretch&) const = default;
    };
    std::vector<Stretch> stretches;
    std::vector<Row> rows;  // new and changed rows, in list order
    size_t size = 0;        // rows in the new list

    // The new list, from the list before it.
    std::vector<Row> applyTo(const std::vector<Row>& before) const {
        std::vector<Row> list;
        list.reserve(size);
        size_t sent = 0;
        for (const Stretch& stretch : stretches) {
            for (size_t i = 0; i < stretch.count; ++i)
                list.push_back(stretch.from == kSent ? rows[sent++] : before[stretch.from + i]);
        }
        return list;
    }
};

// Tells each list as its changes from the one before: a row is kept when the list
// before held an equal row under its id, wherever it stood; every other row is
// sent. Holds the latest list. `Row` has `id` (a string) and operator==. Used by
// one thread at a time.
template <class Row>
class ListDiffer {
public:
    ListChanges<Row> next(std::vector<Row> list) {
        ListChanges<Row> changes;
        changes.size = list.size();
        using Stretch = typename ListChanges<Row>::Stretch;
        constexpr size_t kSent = ListChanges<Row>::kSent;
        for (const Row& row : list) {
            const auto it = m_positions.find(std::string_view(row.id));
            const bool kept = it != m_positions.end() && m_last[it->second] == row;
            const size_t from = kept ? it->second : kSent;
            Stretch* last = changes.stretches.empty() ? nullptr : &changes.stretches.back();
            if (last && (kept ? last->from != kSent && last->from + last->count == from
                              : last->from == kSent)) {
                ++last->count;
            } else {
                changes.stretches.push_back({from, 1});
            }
            if (!kept) changes.rows.push_back(row);
        }
        // The rows stay where the list's buffer holds them, so the keys stay valid.
        m_last = std::move(list);
        m_positions.clear();
        m_positions.reserve(m_last.size());
        for (size_t i = 0; i < m_last.size(); ++i)
            m_positions.try_emplace(std::string_view(m_last[i].id), i);
        return changes;
    }

private:
    std::vector<Row> m_last;
    std::unordered_map<std::string_view, size_t> m_positions;  // id to its first place
};

}  // namespace quill::data
