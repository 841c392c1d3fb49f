/*
 * Runs a sync as a loop of POST requests, each carrying a cursor and one batch of changed rows per
 * table, and merges each reply into the local store. sync() lists the ids of the changed rows,
 * loads and encodes them page by page, hands the reply to apply(), then marks the sent rows clean
 * and stores the new cursor. The cursor is stored only after the reply's rows are merged, so after
 * a failure on the way the next sync asks from the old one again. Exchange holds the state of one
 * run, while m_taskLock and m_key stay in the service and decide how task titles go up.
 */
#include "cloud/sync.h"

#include "cloud/api_errors.h"
#include "cloud/device_id.h"
#include "cloud/endpoints.h"
#include "cloud/sync_rows.h"
#include "cloud/wire.h"
#include "data/sync_store.h"
#include "util/ui_slices.h"

#include <QCoroFuture>

#include <algorithm>
#include <exception>
#include <vector>

namespace quill::cloud {

namespace {

using namespace syncrows;

// Stored settings are found under these texts; with another text here the saved cursor would not
// be found and the next sync would start from 0.
const char* const kCursorKey = "syncCursor";
const char* const kLastSyncKey = "lastSync";
const char* const kTaskLockKey = "taskLock";

// A cursor that is missing, out of range or not wholly a number reads as 0. std::stoll alone would
// read "12x" as 12; here `used` is 2 but the length is 3, so the answer is 0.
int64_t storedCursor(const data::SettingsMap& settings) {
    const auto it = settings.find(kCursorKey);
    if (it == settings.end()) return 0;
    try {
        size_t used = 0;
        const long long value = std::stoll(it->second, &used);
        return used == it->second.size() ? value : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// The ids of `ids` from `offset`, at most `count` of them.
std::vector<std::string> page(const std::vector<std::string>& ids, size_t offset, size_t count) {
    // The four id lists differ in length and share one offset, so the shorter ones run out first
    // and give empty pages. With 5 ids, offset 4 and count 3, one id is left.
    if (offset >= ids.size()) return {};
    const auto first = ids.begin() + static_cast<std::ptrdiff_t>(offset);
    return {first, first + static_cast<std::ptrdiff_t>(std::min(count, ids.size() - offset))};
}

// The received objects of a list, read up to the first that does not read; that
// one's failure is kept for after the rows before it are applied. Reads in slices
// of the UI thread; `list`, `failure` and `slices` outlive the await.
template <class Companion, class Decode>
QCoro::Task<std::vector<Received<Companion>>> decodeAll(const Json* list, Decode decode,
                                                        std::exception_ptr* failure,
                                                        util::UiSlices* slices) {
    std::vector<Received<Companion>> out;
    out.reserve(list->size());
    for (const Json& object : *list) {
        if (slices->due()) co_await slices->turn();
        try {
            out.push_back(decode(object));
        } catch (...) {
            *failure = std::current_exception();
            // Reading on would merge rows from beyond the bad one. The caller merges what came
            // before, then throws the kept failure, and the cursor stays where it was.
            break;
        }
    }
    co_return out;
}

// Keeps the order of `rows`, because the merge callbacks find their row again by its position in
// this list.
template <class Companion>
std::vector<std::string> idsOf(const std::vector<Received<Companion>>& rows) {
    std::vector<std::string> ids;
    ids.reserve(rows.size());
    for (const auto& row : rows) ids.push_back(row.id);
    return ids;
}

// A list member that may be absent; none when absent, a failure when not a list.
const Json* optionalList(const Json& object, const char* key) {
    // Only a missing key counts as absent; a member that is null is not a list and fails.
    const auto it = object.find(key);
    if (it == object.end()) return nullptr;
    if (!it->is_array()) throw BadReplyError(std::string("\"") + key + "\" is not a list");
    return &*it;
}

// Each mark carries the updatedAt the row had when it was sent. A rejected row gets no mark, so it
// stays changed and is offered again by the next sync.
template <class Row>
std::vector<data::CleanMark> marksOf(const std::vector<Row>& sent,
                                     const std::set<std::string>& rejected) {
    std::vector<data::CleanMark> marks;
    for (const Row& row : sent) {
        if (!rejected.count(row.id)) marks.push_back({row.id, row.updatedAt});
    }
    return marks;
}

// The objects of a page of rows, encoded in slices of the UI thread.
template <class Row, class Encode>
QCoro::Task<Json> encodeAll(const std::vector<Row>* rows, Encode encode, util::UiSlices* slices) {
    Json list = Json::array();
    for (const Row& row : *rows) {
        if (slices->due()) co_await slices->turn();
        list.push_back(encode(row));
    }
    co_return list;
}

}  // namespace

// The state of one run of the loop.
struct SyncService::Exchange {
    // The stored cursor at first, then the one from the latest reply; each request sends it.
    int64_t cursor = 0;
    // Requests sent so far in this sync.
    int requests = 0;
    util::UiSlices slices;
    // Grows over the whole sync with the ids that were too large or rejected; as a set it counts
    // an id once however often it comes up.
    std::set<std::string> skipped;
    // Holds the ids of the latest reply only; apply() empties it before filling it.
    std::set<std::string> rejected;
    SyncResult result;
};

SyncService::SyncService(std::shared_ptr<data::AppDatabase> db, ApiClientPtr api,
                         std::shared_ptr<TaskKeyStore> keyStore, state::ClockFn clock)
    : m_db(std::move(db)),
      m_api(std::move(api)),
      m_keyStore(std::move(keyStore)),
      m_clock(std::move(clock)) {}

std::string SyncService::iso(int64_t ms) {
    return syncrows::iso(ms);
}

int64_t SyncService::ms(const std::string& text) {
    return syncrows::ms(text);
}

QCoro::Task<std::string> SyncService::deviceId() {
    co_return co_await cloud::deviceId(m_db);
}

// An empty m_stopped means the sync runs to its end. Call this right before each request or store
// write, since the answer may have changed during the wait before it.
void SyncService::goOn() const {
    if (m_stopped && m_stopped()) throw SyncStopped();
}

// False also when there is no lock at all, so a caller that must tell "no lock" from "no fitting
// key" has to test m_taskLock as well.
bool SyncService::keyFitsLock() const {
    return m_taskLock && m_key && m_key->salt == *m_taskLock;
}

QCoro::Task<SyncResult> SyncService::sync() {
    const data::SettingsMap settings = co_await m_db->readSettings();
    Exchange exchange;
    exchange.cursor = storedCursor(settings);
    const std::string device = co_await deviceId();

    // Only the ids are read now; each batch reads its page of rows from the store,
    // so a large profile never sits whole on this thread.
    const std::vector<std::string> presets = co_await data::dirtyPresetIds(*m_db);
    // The id lists are fixed before the loop starts: a row first changed while the sync runs waits
    // for the next one.
    const std::vector<std::string> sessions = co_await data::dirtySessionIds(*m_db);
    const std::vector<std::string> schedules = co_await data::dirtyScheduleIds(*m_db);

    // An empty stored text stands for no lock; hearLock writes it that way when a lock is lifted.
    if (const auto it = settings.find(kTaskLockKey); it != settings.end() && !it->second.empty()) {
        m_taskLock = it->second;
    }
    if (m_taskLock && m_keyStore) m_key = co_await m_keyStore->read();
    std::vector<std::string> tasks = co_await data::dirtyTaskIds(*m_db);
    // Under a lock, task changes wait until this device holds its key.
    if (m_taskLock && !keyFitsLock()) tasks.clear();

    // Starts true so that one request goes out even when nothing changed here, since that request
    // is also what fetches the server's changes.
    bool more = true;
    size_t batch = kBatchSize;
    size_t offset = 0;
    const size_t longest =
        std::max({presets.size(), sessions.size(), schedules.size(), tasks.size()});
    // Runs until the server has no more and the longest list is through. If the batch were 100 and
    // the longest list 250, the offsets would be 0, 100 and 200; while the server still has more,
    // later rounds go up with empty lists.
    while (more || offset < longest) {
        // Refused requests count too, so retries with smaller batches use up the same allowance.
        if (exchange.requests >= m_maxRequests) {
            throw BadReplyError("The sync did not end after " + std::to_string(m_maxRequests) +
                                " requests");
        }
        // A row is sent as it is when its page goes up; marking it clean compares
        // that time, so a later change still goes up next time.
        const std::vector<data::PresetRow> presetRows =
            co_await data::presetsWithIds(*m_db, page(presets, offset, batch));
        const std::vector<data::SessionRow> sessionRows =
            co_await data::sessionsWithIds(*m_db, page(sessions, offset, batch));
        const std::vector<data::ScheduleRow> scheduleRows =
            co_await data::schedulesWithIds(*m_db, page(schedules, offset, batch));
        // A reply may have changed the lock since the list was read.
        std::vector<data::TaskRow> taskRows;
        if (!m_taskLock || keyFitsLock()) {
            taskRows = co_await data::tasksWithIds(*m_db, page(tasks, offset, batch));
        }

        Json body{{"cursor", exchange.cursor}};
        body["presets"] = co_await encodeAll(&presetRows, encodePreset, &exchange.slices);
        const auto session = [&device](const data::SessionRow& row) {
            return encodeSession(row, device);
        };
        body["sessions"] = co_await encodeAll(&sessionRows, session, &exchange.slices);
        body["schedules"] = co_await encodeAll(&scheduleRows, encodeSchedule, &exchange.slices);
        Json& taskList = body["tasks"] = Json::array();
        std::vector<data::TaskRow> sentTasks;
        for (const data::TaskRow& row : taskRows) {
            if (exchange.slices.due()) co_await exchange.slices.turn();
            std::optional<std::string> title;
            // A plain title is sealed when the key fits the lock. It goes up plain only without a
            // lock, because under a lock with no fitting key taskRows is empty. A title already
            // sealed goes up unchanged, once the key has been shown to open it.
            if (!isSealed(row.title)) {
                title = keyFitsLock() ? seal(*m_key, row.title) : row.title;
            } else if (keyFitsLock() && open(*m_key, row.title)) {
                title = row.title;
            }
            // A title still sealed with no key that opens it never goes up as
            // its sealed text: it waits until this device can open it.
            if (!title) continue;
            taskList.push_back(encodeTask(row, *title));
            // Kept apart from taskRows so that a task held back above is not marked clean.
            sentTasks.push_back(row);
        }

        std::optional<Json> reply;
        bool tooLarge = false;
        QString tooLargeDetail;
        try {
            const QString path = QString::fromLatin1(endpoints::sync.path);
            goOn();
            ++exchange.requests;
            reply = co_await m_api->call("POST", path, std::move(body));
        } catch (const ApiException& error) {
            // Only "too large" is handled here; any other failure ends the sync.
            if (error.status() != 413) throw;
            tooLarge = true;
            tooLargeDetail = error.detail();
        }
        if (tooLarge) {
            const bool rowsInBatch = !presetRows.empty() || !sessionRows.empty() ||
                                     !scheduleRows.empty() || !taskRows.empty();
            if (!rowsInBatch) {
                // Nothing is left to leave out: the server refuses even a request
                // without rows, and asking again would be refused again.
                throw ApiException(413, tooLargeDetail);
            }
            // The same offset is tried again with half the rows: 8, then 4, 2 and 1. The smaller
            // batch stays for the rest of the sync. The offset counts rows, not pages, so no row
            // is passed over or sent twice by the change.
            if (batch > 1) {
                batch /= 2;
            } else {
                // At a batch of 1 the request still holds up to one row from each table, and
                // nothing here tells which was too large, so all of them are skipped. They get no
                // clean mark and are tried again by the next sync.
                for (const auto& row : presetRows) exchange.skipped.insert(row.id);
                for (const auto& row : sessionRows) exchange.skipped.insert(row.id);
                for (const auto& row : scheduleRows) exchange.skipped.insert(row.id);
                for (const auto& row : taskRows) exchange.skipped.insert(row.id);
                offset += 1;
            }
            continue;
        }

        const Json& object = wire::object(reply);
        // Read before apply(), so that a reply without a usable cursor fails before any of its
        // rows are merged.
        const int64_t cursor = wire::integer(object, "cursor");
        co_await apply(object, exchange);

        // A reply without one of these members does not confirm the rows of that kind, so they are
        // not marked clean.
        const bool hasSchedules = object.contains("schedules");
        const bool hasTasks = object.contains("tasks");
        goOn();
        // Must follow apply(), which fills exchange.rejected from this same reply.
        co_await data::markPresetsClean(*m_db, marksOf(presetRows, exchange.rejected));
        goOn();
        co_await data::markSessionsClean(*m_db, marksOf(sessionRows, exchange.rejected));
        if (hasSchedules) {
            goOn();
            co_await data::markSchedulesClean(*m_db, marksOf(scheduleRows, exchange.rejected));
        }
        if (hasTasks) {
            goOn();
            co_await data::markTasksClean(*m_db, marksOf(sentTasks, exchange.rejected));
        }

        const int64_t sentCursor = exchange.cursor;
        exchange.cursor = cursor;
        goOn();
        // Stored after each reply, so a sync cut off later goes on from the last batch that was
        // finished.
        co_await m_db->writeSetting(kCursorKey, std::to_string(cursor));
        more = wire::flag(object, "more");
        offset += batch;
        // A server that has more but hands out the same cursor again would be asked
        // for the same page for ever.
        if (more && cursor == sentCursor) {
            throw BadReplyError("The server has more changes but its cursor did not move");
        }
    }

    goOn();
    // Reached only when the whole loop has ended, so a sync that fails leaves the earlier time in
    // place.
    co_await m_db->writeSetting(kLastSyncKey, std::to_string(state::nowMsOf(m_clock)));
    exchange.result.skipped = static_cast<int>(exchange.skipped.size());
    co_return exchange.result;
}

// Takes one reply in, table by table: decode, merge, then throw the decoding failure if there was
// one. Both required lists are looked up before the first merge, so a reply lacking one changes
// nothing. A failure in a later table leaves the earlier tables merged, and the same changes are
// then asked for again, so merging a row twice must do no harm.
QCoro::Task<> SyncService::apply(const Json& reply, Exchange& exchange) {
    const Json& presetList = wire::listMember(reply, "presets");
    const Json& sessionList = wire::listMember(reply, "sessions");
    std::exception_ptr failure;

    {
        std::vector<Received<data::PresetsCompanion>> decoded =
            co_await decodeAll<data::PresetsCompanion>(&presetList, decodePreset, &failure,
                                                       &exchange.slices);
        // The merge callback shares ownership of the rows, so it does not depend on this block's
        // locals staying alive.
        auto received = std::make_shared<const std::vector<Received<data::PresetsCompanion>>>(
            std::move(decoded));
        goOn();
        auto merging = data::mergePresets(
            *m_db, idsOf(*received), [received](size_t i, const std::optional<data::PresetRow>& s) {
                return mergePreset((*received)[i], s);
            });
        co_await merging;
        if (failure) std::rethrow_exception(failure);
    }
    {
        std::vector<Received<data::SessionsCompanion>> decoded =
            co_await decodeAll<data::SessionsCompanion>(&sessionList, decodeSession, &failure,
                                                        &exchange.slices);
        auto received = std::make_shared<const std::vector<Received<data::SessionsCompanion>>>(
            std::move(decoded));
        // Notes each session received and decoded, whether or not the merge ends up writing it.
        for (const auto& row : *received) exchange.result.sessionIds.insert(row.id);
        goOn();
        auto merging =
            data::mergeSessions(*m_db, idsOf(*received),
                                [received](size_t i, const std::optional<data::SessionRow>& s) {
                                    return mergeSession((*received)[i], s);
                                });
        co_await merging;
        if (failure) std::rethrow_exception(failure);
    }
    if (const Json* scheduleList = optionalList(reply, "schedules")) {
        std::vector<Received<data::SchedulesCompanion>> decoded =
            co_await decodeAll<data::SchedulesCompanion>(scheduleList, decodeSchedule, &failure,
                                                         &exchange.slices);
        auto received = std::make_shared<const std::vector<Received<data::SchedulesCompanion>>>(
            std::move(decoded));
        goOn();
        auto merging =
            data::mergeSchedules(*m_db, idsOf(*received),
                                 [received](size_t i, const std::optional<data::ScheduleRow>& s) {
                                     return mergeSchedule((*received)[i], s);
                                 });
        const std::vector<data::Merged<data::ScheduleRow>> merged = co_await merging;
        for (size_t i = 0; i < merged.size(); ++i) {
            // A row counts only if the merge wrote it and it differs from what was stored before.
            // One such row is enough for the whole sync; nothing sets the flag back.
            if (merged[i].applied && scheduleChanged((*received)[i], merged[i].before)) {
                exchange.result.schedulesChanged = true;
            }
        }
        if (failure) std::rethrow_exception(failure);
    }
    // A reply without "taskLock" leaves the known lock as it is. This has to come before the
    // tasks, since hearLock may drop the key that would open their titles.
    if (reply.contains("taskLock")) {
        std::optional<std::string> lock = wire::optText(reply, "taskLock");
        co_await hearLock(std::move(lock));
    }
    if (const Json* taskList = optionalList(reply, "tasks")) {
        std::vector<Received<data::TasksCompanion>> decoded =
            co_await decodeAll<data::TasksCompanion>(taskList, decodeTask, &failure,
                                                     &exchange.slices);
        auto received =
            std::make_shared<const std::vector<Received<data::TasksCompanion>>>(std::move(decoded));
        // Titles open with the key held now; one that does not open stays sealed.
        const std::optional<TaskKey> key = m_key;
        goOn();
        auto merging =
            data::mergeTasks(*m_db, idsOf(*received),
                             [received, key](size_t i, const std::optional<data::TaskRow>& s) {
                                 auto write = mergeTask((*received)[i], s);
                                 // Only a title about to be written is opened. It is then stored
                                 // plain, and sync() seals it again if the task is later sent
                                 // under the lock.
                                 if (write && key && write->title.present()) {
                                     if (auto plain = open(*key, write->title.value()))
                                         write->title = *plain;
                                 }
                                 return write;
                             });
        co_await merging;
        if (failure) std::rethrow_exception(failure);
    }

    // Emptied even when the reply has no "rejected" list, or ids from an earlier batch would keep
    // rows of this one from being marked clean.
    exchange.rejected.clear();
    if (const Json* rejected = optionalList(reply, "rejected")) {
        for (const Json& item : *rejected) {
            // An entry of another shape is passed over instead of failing a reply whose rows are
            // already merged.
            if (!item.is_object()) continue;
            const auto id = item.find("id");
            if (id == item.end() || !id->is_string()) continue;
            exchange.rejected.insert(id->get<std::string>());
            exchange.skipped.insert(id->get<std::string>());
        }
    }
}

// Takes in the lock the server names and keeps the setting and the key in step with it. After a
// change to a lock the key does not fit, later batches of this sync leave the tasks out.
QCoro::Task<> SyncService::hearLock(std::optional<std::string> lock) {
    // Empty text and no lock are made one case, so the comparison below sees no change between
    // them.
    if (lock && lock->empty()) lock.reset();
    goOn();
    if (lock != m_taskLock) {
        m_taskLock = lock;
        co_await m_db->writeSetting(kTaskLockKey, lock.value_or(""));
    }
    // A key made for another salt cannot serve the new lock, so it goes from memory and from the
    // key store. This is checked even when the lock did not change.
    if (m_key && (!lock || m_key->salt != *lock)) {
        m_key.reset();
        goOn();
        if (m_keyStore) co_await m_keyStore->write(std::nullopt);
    }
}

}  // namespace quill::cloud
