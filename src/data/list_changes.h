#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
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

// The id of a record (its `id()`, or its `id` field), the key RecordDiffer keeps
// records under.
struct RecordIdOf {
    template <class Record>
    std::string_view operator()(const Record& record) const {
        if constexpr (requires { record.id(); })
            return record.id();
        else
            return record.id;
    }
};

// Tells lists of records made from rows as their changes, like ListDiffer, while
// holding only a hash of each row and the records of the latest list, never the
// rows themselves: a row whose id and hash match a row of the list before keeps
// that record and need not be made again (`knows`). A row whose record could not
// be made is left out of the list and is known until it changes, so it is not
// tried again. Used by one thread at a time; the records are handed on as they are.
template <class Record, class IdOf = RecordIdOf>
class RecordDiffer {
public:
    // One row of a new list: its id, the hash of all its values and, for a row
    // that `knows` did not know, what was made of it (none: it could not be made).
    struct Item {
        std::string id;
        size_t hash = 0;
        bool made = false;
        std::optional<Record> record;
    };

    // Whether the list before held the row with this id and hash, made or not.
    bool knows(std::string_view id, size_t hash) const {
        if (const std::optional<size_t> place = placeOf(id)) return m_hashes[*place] == hash;
        if (m_failed.empty()) return false;
        const auto it = m_failed.find(std::string(id));
        return it != m_failed.end() && it->second == hash;
    }

    // The changes from the list before to `items`, in list order. An item that is
    // not made must be one that `knows` knows.
    ListChanges<Record> next(std::vector<Item> items) {
        using Stretch = typename ListChanges<Record>::Stretch;
        constexpr size_t kSent = ListChanges<Record>::kSent;
        ListChanges<Record> changes;
        std::vector<Record> list;
        std::vector<size_t> hashes;
        std::unordered_map<std::string, size_t> failed;
        list.reserve(items.size());
        hashes.reserve(items.size());
        for (Item& item : items) {
            size_t from = kSent;
            if (!item.made) {
                const std::optional<size_t> place = placeOf(item.id);
                if (!place) {
                    failed.emplace(std::move(item.id), item.hash);  // still does not read
                    continue;
                }
                from = *place;
            } else if (!item.record) {
                failed.emplace(std::move(item.id), item.hash);
                continue;
            }
            Stretch* last = changes.stretches.empty() ? nullptr : &changes.stretches.back();
            const bool kept = from != kSent;
            if (last && (kept ? last->from != kSent && last->from + last->count == from
                              : last->from == kSent)) {
                ++last->count;
            } else {
                changes.stretches.push_back({from, 1});
            }
            if (kept) {
                list.push_back(m_last[from]);
            } else {
                changes.rows.push_back(*item.record);
                list.push_back(std::move(*item.record));
            }
            hashes.push_back(item.hash);
        }
        changes.size = list.size();
        m_last = std::move(list);
        m_hashes = std::move(hashes);
        m_failed = std::move(failed);
        // A history of years holds tens of thousands of records: their places sorted
        // by id take four bytes each, where a hash map of the ids takes ten times as
        // much. The sort is stable, so an id's first place comes first.
        m_byId.resize(m_last.size());
        std::iota(m_byId.begin(), m_byId.end(), uint32_t{0});
        std::stable_sort(m_byId.begin(), m_byId.end(),
                         [this](uint32_t a, uint32_t b) { return idAt(a) < idAt(b); });
        m_byId.shrink_to_fit();
        return changes;
    }

private:
    std::string_view idAt(size_t place) const { return IdOf{}(m_last[place]); }

    // The first place of `id` in m_last, or none.
    std::optional<size_t> placeOf(std::string_view id) const {
        const auto it = std::lower_bound(
            m_byId.begin(), m_byId.end(), id,
            [this](uint32_t place, std::string_view key) { return idAt(place) < key; });
        if (it == m_byId.end() || idAt(*it) != id) return std::nullopt;
        return *it;
    }

    std::vector<Record> m_last;
    std::vector<size_t> m_hashes;                      // of the row of each record of m_last
    std::vector<uint32_t> m_byId;                      // the places of m_last, sorted by id
    std::unordered_map<std::string, size_t> m_failed;  // id to the hash of its row
};

}  // namespace quill::data
