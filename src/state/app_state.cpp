#include "state/app_state.h"

#include "data/history_changes.h"
#include "state/record_cache.h"

#include <array>
#include <functional>
#include <memory>

namespace quill::state {
namespace {

using data::PresetRow;
using data::SessionRow;

template <class Row>
using Watch = std::function<data::SqlSubscription(data::OnRows<Row>, data::OnError)>;

bool live(const PresetRow& row) {
    return !row.deletedAt;
}

bool any(const SessionRow&) {
    return true;
}

// The summary of a history row, made on the store's worker; none (logged) when the
// row does not read.
std::optional<SessionSummary> historySummary(const SessionRow& row) {
    return decodeOrLog(&SessionSummary::fromRow, row);
}

// The lists of the presets, made on the store's worker. It also holds the two
// lists told before the latest, and lets the oldest go at the next run: the UI
// thread has moved past it by then (the run before delivered its successor), so
// the thousands of records of a long list are let go here, not on the UI thread.
class PresetLists {
public:
    StoredPresets next(const data::ListChanges<PresetRow>& changes) {
        StoredPresets list = m_records.apply(changes);
        std::move(m_told.begin() + 1, m_told.end(), m_told.begin());
        m_told.back() = list;
        return list;
    }

private:
    ChangedRecords<PresetRow, StoredPreset> m_records{&StoredPreset::fromRow};
    std::array<StoredPresets, 3> m_told;  // oldest first
};

}  // namespace

const platform::StreamProvider<StoredPresets> presetsProvider{
    [](platform::Ref& ref) {
        auto db = ref.watch(databaseProvider);
        // Made on the store's worker from the changes: a sync's page of presets is
        // decoded there and put into a copy of the list there, so the UI thread
        // takes a finished list however many presets there are.
        Watch<StoredPresets> watch = [db](auto onList, auto onError) {
            auto lists = std::make_shared<PresetLists>();
            return data::watchPresetLists<StoredPresets>(
                *db,
                [lists](const data::ListChanges<PresetRow>& changes) {
                    return lists->next(changes);
                },
                std::move(onList), std::move(onError));
        };
        return watchStream(std::move(watch));
    },
    {.name = "presetsProvider"}};

const platform::StreamProvider<SessionSummaries> historyProvider{
    [](platform::Ref& ref) {
        auto db = ref.watch(databaseProvider);
        // Told as changes of summaries made on the store's worker: a new session
        // reads one row, not the history of years, and no log is kept.
        Watch<data::ListChanges<SessionSummary>> watch = [db](auto onChanges, auto onError) {
            return data::watchHistoryRecords<SessionSummary>(
                *db, &historySummary, std::move(onChanges), std::move(onError));
        };
        return appliedChanges<SessionSummary>(watchStream(std::move(watch)));
    },
    {.name = "historyProvider"}};

const platform::Family<std::string, platform::StreamProvider<std::optional<StoredPreset>>>
    presetProvider{[](platform::Ref& ref, const std::string& id) {
                       auto db = ref.watch(databaseProvider);
                       Watch<std::optional<PresetRow>> watch = [db, id](auto onRow, auto onError) {
                           return db->watchPreset(id, std::move(onRow), std::move(onError));
                       };
                       return decodedRow<PresetRow, StoredPreset>(watchStream(std::move(watch)),
                                                                  &StoredPreset::fromRow, &live);
                   },
                   {.name = "presetProvider"}};

const platform::Family<std::string, platform::StreamProvider<std::optional<SessionRecord>>>
    sessionRecordProvider{[](platform::Ref& ref, const std::string& id) {
                              auto db = ref.watch(databaseProvider);
                              Watch<std::optional<SessionRow>> watch = [db, id](auto onRow,
                                                                                auto onError) {
                                  return db->watchSession(id, std::move(onRow), std::move(onError));
                              };
                              return decodedRow<SessionRow, SessionRecord>(
                                  watchStream(std::move(watch)), &SessionRecord::fromRow, &any);
                          },
                          {.name = "sessionRecordProvider"}};

}  // namespace quill::state
