#pragma once

#include "data/db.h"
#include "data/list_changes.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace quill::data {

// The history of `db` (what AppDatabase::watchHistory lists) told as its changes:
// the whole list first, then after each change the rows that arrived or changed
// and where the others went, so a history of years reaches the UI thread as a few
// rows. The worker keeps the list it told last. Called on the UI thread; `db`
// outlives the subscription.
SqlSubscription watchHistoryChanges(AppDatabase& db, OnRows<ListChanges<SessionRow>> onChanges,
                                    OnError onError = {});

// The live presets (what AppDatabase::watchPresets lists) told the same way, so a
// sync that brings a page of presets hands the UI thread that page, not every
// preset again. Called on the UI thread; `db` outlives the subscription.
SqlSubscription watchPresetChanges(AppDatabase& db, OnRows<ListChanges<PresetRow>> onChanges,
                                   OnError onError = {});

// What reads the live presets' changes for one watch of the presets table: each
// call, on the store's worker, tells the changes since the call before (the whole
// list first). A failed call changes nothing, so the next one tells them again.
std::function<ListChanges<PresetRow>(SqlConnection&)> presetChangesReader(
    const PresetsTable& presets);

// The live presets as the lists that `make` makes of their changes on the store's
// worker (the whole list first, then each change applied to the list before), so a
// sync that brings a page of presets costs the UI thread the finished list, not a
// pass over thousands of presets. `make` runs on the worker, one call at a time,
// and must not touch UI state. Called on the UI thread; `db` outlives the
// subscription.
template <class List>
SqlSubscription watchPresetLists(AppDatabase& db,
                                 std::function<List(const ListChanges<PresetRow>&)> make,
                                 OnRows<List> onList, OnError onError = {}) {
    auto read = presetChangesReader(db.presets);
    return db.sql().watch<List>(
        {db.presets.actualTableName()},
        [read = std::move(read), make = std::move(make)](SqlConnection& c) {
            return make(read(c));
        },
        std::move(onList), std::move(onError));
}

// The rows of the history (what AppDatabase::watchHistory lists), one at a time in
// the order the table holds them, not sorted. Worker thread, on its connection.
void forEachHistoryRow(const SessionsTable& sessions, SqlConnection& c,
                       const std::function<void(SessionRow&&)>& each);

// The history of `db` as records that `make` makes of its rows on the store's
// worker, told as their changes, latest start first (as watchHistory lists it).
// The worker reads the rows one at a time and keeps a hash of each, not the row:
// only a row that arrived or changed is made into a record again, and only its
// record travels to the UI thread. A row that `make` cannot make (none) is left
// out until it changes. `make` runs on the worker and must not touch UI state.
// Called on the UI thread; `db` outlives the subscription.
template <class Record>
SqlSubscription watchHistoryRecords(AppDatabase& db,
                                    std::optional<Record> (*make)(const SessionRow&),
                                    OnRows<ListChanges<Record>> onChanges, OnError onError = {}) {
    using Item = typename RecordDiffer<Record>::Item;
    // Every run of a watch is delivered, in order, and a failed run changes
    // nothing: each change follows the one before it.
    auto differ = std::make_shared<RecordDiffer<Record>>();
    const SessionsTable* sessions = &db.sessions;
    return db.sql().watch<ListChanges<Record>>(
        {db.sessions.actualTableName()},
        [differ, make, sessions](SqlConnection& c) {
            std::vector<Item> items;
            std::vector<double> starts;
            forEachHistoryRow(*sessions, c, [&](SessionRow&& row) {
                Item item{row.id, row.hash(), false, std::nullopt};
                if (!differ->knows(item.id, item.hash)) {
                    item.made = true;
                    item.record = make(row);
                }
                starts.push_back(row.startedAt);
                items.push_back(std::move(item));
            });
            // Latest start first; sessions that started together keep the table's order.
            std::vector<size_t> order(items.size());
            std::iota(order.begin(), order.end(), size_t{0});
            std::stable_sort(order.begin(), order.end(),
                             [&starts](size_t a, size_t b) { return starts[a] > starts[b]; });
            std::vector<Item> sorted;
            sorted.reserve(items.size());
            for (size_t i : order) sorted.push_back(std::move(items[i]));
            return differ->next(std::move(sorted));
        },
        std::move(onChanges), std::move(onError));
}

}  // namespace quill::data
