#pragma once

#include "data/list_changes.h"
#include "platform/stream.h"

#include <QtGlobal>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quill::state {

// The record of `row`, or none (logged with the row's id) when it does not decode.
template <class Row, class Record>
std::optional<Record> decodeOrLog(Record (*decode)(const Row&), const Row& row) {
    try {
        return decode(row);
    } catch (const std::exception& error) {
        qWarning("A stored row (%s) cannot be read and is left out: %s", row.id.c_str(),
                 error.what());
    } catch (...) {
        qWarning("A stored row (%s) cannot be read and is left out", row.id.c_str());
    }
    return std::nullopt;
}

// Turns lists of rows into lists of decoded records, decoding again only the rows
// that changed since the previous list: a row equal to the one seen before under
// the same id keeps its record. A row that does not decode is left out of the
// list (and not tried again until it changes), so one damaged row never hides
// the others; the first failure of each such row is logged with its id. Holds
// the rows and records of the latest list only. `Row` has `id` and operator==;
// `decode` may throw. UI thread.
template <class Row, class Record>
class RecordCache {
public:
    using Decode = Record (*)(const Row&);
    using List = std::shared_ptr<const std::vector<Record>>;

    explicit RecordCache(Decode decode) : m_decode(decode) {}

    // The records of the rows of `rows` that decode, in their order. Never throws
    // what `decode` throws.
    List map(const std::vector<Row>& rows) {
        ++m_generation;
        auto records = std::make_shared<std::vector<Record>>();
        records->reserve(rows.size());
        for (const Row& row : rows) {
            auto [it, added] = m_entries.try_emplace(row.id);
            Entry& entry = it->second;
            if (added || !(entry.row == row)) {
                entry.row = row;
                entry.record = decodeOrLog(m_decode, row);
            }
            entry.generation = m_generation;
            if (entry.record) records->push_back(*entry.record);
        }
        if (m_entries.size() != rows.size()) {
            // Rows that left the list (or ids listed twice) give up their place.
            std::erase_if(m_entries, [this](const auto& item) {
                return item.second.generation != m_generation;
            });
        }
        return records;
    }

private:
    struct Entry {
        Row row;
        std::optional<Record> record;  // none: the row does not decode
        uint64_t generation = 0;
    };
    Decode m_decode;
    std::unordered_map<std::string, Entry> m_entries;
    uint64_t m_generation = 0;
};

// What RecordCache gives, for lists told as their changes (data::ListChanges):
// only the rows sent are decoded; a kept row keeps its record, or stays left out
// when it did not decode. Holds the latest list of records and where each row's
// record stands in it. The changes must follow one another from the first list
// of their watch. One thread at a time: the presets' lists are made on the store's
// worker.
template <class Row, class Record>
class ChangedRecords {
public:
    using Decode = Record (*)(const Row&);
    using List = std::shared_ptr<const std::vector<Record>>;

    explicit ChangedRecords(Decode decode) : m_decode(decode) {}

    List apply(const data::ListChanges<Row>& changes) {
        auto records = std::make_shared<std::vector<Record>>();
        records->reserve(changes.size);
        std::vector<int> recordOf;
        recordOf.reserve(changes.size);
        size_t sent = 0;
        for (const auto& stretch : changes.stretches) {
            for (size_t i = 0; i < stretch.count; ++i) {
                const int next = static_cast<int>(records->size());
                if (stretch.from == data::ListChanges<Row>::kSent) {
                    std::optional<Record> record = decodeOrLog(m_decode, changes.rows[sent++]);
                    recordOf.push_back(record ? next : -1);
                    if (record) records->push_back(std::move(*record));
                    continue;
                }
                // A kept row outside the list before (changes that do not follow
                // one another) counts as left out.
                const size_t before = stretch.from + i;
                const int at = before < m_recordOf.size() ? m_recordOf[before] : -1;
                recordOf.push_back(at >= 0 ? next : -1);
                if (at >= 0) records->push_back((*m_records)[static_cast<size_t>(at)]);
            }
        }
        m_records = records;
        m_recordOf = std::move(recordOf);
        return records;
    }

private:
    Decode m_decode;
    List m_records;
    std::vector<int> m_recordOf;  // per row of the latest list; -1: left out
};

// The stream of decoded lists of `rows`: each listener gets its own cache; a row
// that fails to decode is left out of the lists.
template <class Row, class Record>
platform::Stream<typename RecordCache<Row, Record>::List> decodedList(
    platform::Stream<std::vector<Row>> rows, typename RecordCache<Row, Record>::Decode decode) {
    using List = typename RecordCache<Row, Record>::List;
    return platform::Stream<List>([rows, decode](platform::StreamSink<List> sink) {
        auto cache = std::make_shared<RecordCache<Row, Record>>(decode);
        return rows.listen(
            platform::StreamSink<std::vector<Row>>{[cache, sink](const std::vector<Row>& list) {
                                                       List records = cache->map(list);
                                                       if (sink.onData) sink.onData(records);
                                                   },
                                                   sink.onError, sink.onDone});
    });
}

// The stream of lists that changes made elsewhere (data::RecordDiffer) tell,
// each list rebuilt from the one before: kept records are the same records, so
// a record stays itself while its row is unchanged. Each listener follows its own
// list. UI thread.
template <class Record>
platform::Stream<std::shared_ptr<const std::vector<Record>>> appliedChanges(
    platform::Stream<data::ListChanges<Record>> changes) {
    using List = std::shared_ptr<const std::vector<Record>>;
    return platform::Stream<List>([changes](platform::StreamSink<List> sink) {
        auto last = std::make_shared<List>(std::make_shared<const std::vector<Record>>());
        return changes.listen(platform::StreamSink<data::ListChanges<Record>>{
            [last, sink](const data::ListChanges<Record>& change) {
                List records = std::make_shared<const std::vector<Record>>(change.applyTo(**last));
                *last = records;
                if (sink.onData) sink.onData(records);
            },
            sink.onError, sink.onDone});
    });
}

// The stream of the decoded record of a single row, or none when there is no row
// (or `keep` refuses it). A row that fails to decode delivers that error.
template <class Row, class Record>
platform::Stream<std::optional<Record>> decodedRow(platform::Stream<std::optional<Row>> row,
                                                   Record (*decode)(const Row&),
                                                   bool (*keep)(const Row&)) {
    return platform::Stream<std::optional<Record>>(
        [row, decode, keep](platform::StreamSink<std::optional<Record>> sink) {
            return row.listen(platform::StreamSink<std::optional<Row>>{
                [sink, decode, keep](const std::optional<Row>& value) {
                    std::optional<Record> record;
                    try {
                        if (value && keep(*value)) record.emplace(decode(*value));
                    } catch (...) {
                        if (sink.onError) sink.onError(std::current_exception());
                        return;
                    }
                    if (sink.onData) sink.onData(record);
                },
                sink.onError, sink.onDone});
        });
}

}  // namespace quill::state
