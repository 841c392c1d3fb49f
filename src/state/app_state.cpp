#include "state/app_state.h"

#include "data/history_changes.h"
#include "state/record_cache.h"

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

}  // namespace

const platform::StreamProvider<StoredPresets> presetsProvider{
    [](platform::Ref& ref) {
        auto db = ref.watch(databaseProvider);
        // Told as changes: a sync's page of presets decodes that page, and thousands
        // of presets are not copied, compared and freed again on the UI thread.
        Watch<data::ListChanges<PresetRow>> watch = [db](auto onChanges, auto onError) {
            return data::watchPresetChanges(*db, std::move(onChanges), std::move(onError));
        };
        return decodedChanges<PresetRow, StoredPreset>(watchStream(std::move(watch)),
                                                       &StoredPreset::fromRow);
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
