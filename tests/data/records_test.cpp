/*
 * Checks in memory, without opening a database, how table descriptions, row records and companions
 * turn into SQL text, column maps and each other. A companion holds the fields to be written and
 * tells an absent field from one that is present and null; toColumns makes it the map that
 * validateIntegrity judges. In the other direction, a table's map turns an SqlRow into a typed
 * record through the read conversions. Expected results are written out literally, so a changed
 * column order, default or message fails here.
 */
#include "data/db_g.h"

#include "data/db_error.h"

#include <gtest/gtest.h>

#include <memory>

namespace quill::data {
namespace {

// Joins the column names in the order the map holds them and drops the values, so that a
// comparison covers both which fields are present and their order. An empty map gives an empty
// text.
std::string names(const ColumnMap& columns) {
    std::string out;
    for (const auto& [name, value] : columns) out += (out.empty() ? "" : ",") + name;
    return out;
}

// Names and values belong together by position, so both lists must have the same order and length.
SqlRow rowOf(std::vector<std::string> names, std::vector<SqlValue> values) {
    return SqlRow(std::make_shared<const std::vector<std::string>>(std::move(names)),
                  std::move(values));
}

// A session still running: it has no end, and its preset id, tasks, review and deletion time are
// null as well. The fields are given by position, in the order of the table's columns. The start
// has a fraction, which the JSON test relies on.
SessionRow sampleSession() {
    return SessionRow{"s1",      std::nullopt, "Focus",      "{}", 1700000000.5, "[]", std::nullopt,
                      "running", std::nullopt, std::nullopt, 5000, std::nullopt, true};
}

TEST(CreationStatement, EachTableMatchesItsDescription) {
    // The cases below keep pointers to the tables inside this object, so it must live as long as
    // they do.
    GeneratedAppDatabase db;
    struct Case {
        const TableInfo* table;
        const char* expected;
    } cases[] = {
        {&db.presets,
         R"(CREATE TABLE IF NOT EXISTS "presets" ("id" TEXT NOT NULL, "name" TEXT NOT NULL, )"
         R"("definition" TEXT NOT NULL, "color" TEXT NOT NULL DEFAULT 'lamp', "icon" TEXT NOT )"
         R"(NULL DEFAULT 'none', "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, )"
         R"("deleted_at" INTEGER NULL, "public_slug" TEXT NULL, "group_id" TEXT NULL, )"
         R"("group_name" TEXT NULL, "source" TEXT NULL, "dirty" INTEGER NOT NULL DEFAULT 1 )"
         R"(CHECK ("dirty" IN (0, 1)), PRIMARY KEY ("id"));)"},
        {&db.sessions,
         R"(CREATE TABLE IF NOT EXISTS "sessions" ("id" TEXT NOT NULL, "preset_id" TEXT NULL, )"
         R"("preset_name" TEXT NOT NULL, "preset" TEXT NOT NULL, "started_at" REAL NOT NULL, )"
         R"("log" TEXT NOT NULL, "ended_at" REAL NULL, "status" TEXT NOT NULL, "tasks" TEXT )"
         R"(NULL, "review" TEXT NULL, "updated_at" INTEGER NOT NULL, "deleted_at" INTEGER NULL, )"
         R"("dirty" INTEGER NOT NULL DEFAULT 1 CHECK ("dirty" IN (0, 1)), PRIMARY KEY ("id"));)"},
        {&db.keyValues,
         R"(CREATE TABLE IF NOT EXISTS "key_values" ("key" TEXT NOT NULL, "value" TEXT NOT )"
         R"(NULL, PRIMARY KEY ("key"));)"},
        {&db.schedules,
         R"(CREATE TABLE IF NOT EXISTS "schedules" ("id" TEXT NOT NULL, "preset_id" TEXT NOT )"
         R"(NULL, "days" INTEGER NOT NULL, "date" TEXT NULL, "minute" INTEGER NOT NULL, )"
         R"("start" TEXT NOT NULL DEFAULT 'ask', "remind_minutes" INTEGER NULL, "skip_until" )"
         R"(INTEGER NULL, "group_id" TEXT NULL, "created_at" INTEGER NOT NULL, "updated_at" )"
         R"(INTEGER NOT NULL, "deleted_at" INTEGER NULL, "dirty" INTEGER NOT NULL DEFAULT 1 )"
         R"(CHECK ("dirty" IN (0, 1)), PRIMARY KEY ("id"));)"},
        {&db.tasks,
         R"(CREATE TABLE IF NOT EXISTS "tasks" ("id" TEXT NOT NULL, "preset_id" TEXT NOT NULL, )"
         R"("title" TEXT NOT NULL, "period" TEXT NULL, "round" INTEGER NULL, "round_to" )"
         R"(INTEGER NULL, "every" INTEGER NOT NULL DEFAULT 0 CHECK ("every" IN (0, 1)), )"
         R"("done_at" INTEGER NULL, "position" INTEGER NOT NULL DEFAULT 0, "created_at" )"
         R"(INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, "deleted_at" INTEGER NULL, )"
         R"("dirty" INTEGER NOT NULL DEFAULT 1 CHECK ("dirty" IN (0, 1)), PRIMARY KEY ("id"));)"},
    };
    for (const auto& c : cases) {
        // The whole statement is compared, because defaults, NOT NULL and CHECK parts all decide
        // what a new file accepts.
        EXPECT_EQ(c.table->createStatement(), c.expected) << c.table->actualTableName();
    }
    std::vector<std::string> order;
    for (const TableInfo* t : db.allTables()) order.push_back(t->actualTableName());
    // The order is compared too, since the list is a sequence and not a set.
    EXPECT_EQ(order, (std::vector<std::string>{"presets", "sessions", "key_values", "schedules",
                                               "tasks"}));
}

TEST(TableDescription, AliasNamesColumnsThroughTheAlias) {
    PresetsTable presets;
    // In an SQLite upsert, "excluded" names the row that was to be inserted. The alias lets the
    // same description produce references to that row.
    PresetsTable excluded = presets.createAlias("excluded");
    EXPECT_EQ(presets.aliasedName(), "presets");
    EXPECT_EQ(excluded.aliasedName(), "excluded");
    // The alias changes only how columns are qualified; the real table name stays available.
    EXPECT_EQ(excluded.actualTableName(), "presets");
    // The lookup uses the record's field name "groupId", while the result carries the SQL name
    // "group_id" behind the alias.
    EXPECT_EQ(excluded.column("groupId").qualifiedName(), R"("excluded"."group_id")");
    // Must hold before front() is used in the lines below, which an empty key list would not
    // allow.
    ASSERT_EQ(KeyValuesTable().primaryKey().size(), 1u);
    EXPECT_EQ(KeyValuesTable().primaryKey().front()->name, "key");
    EXPECT_EQ(presets.primaryKey().front()->name, "id");
}

TEST(Companion, ToColumnsHoldsPresentFieldsInTableOrderAndNeverRowid) {
    // Fields that an initializer does not name stay absent and yield no column. The insert case
    // shows the use of this: "start" and "dirty" are missing from its columns, so the defaults of
    // the table fill them.
    struct Case {
        const char* name;
        ColumnMap columns;
        const char* expected;
    } cases[] = {
        {"only dirty", TasksCompanion{.dirty = false}.toColumns(), "dirty"},
        {"rowid is never written", PresetsCompanion{.dirty = true, .rowid = 7}.toColumns(),
         "dirty"},
        {"deletion", SessionsCompanion{.updatedAt = 5, .deletedAt = 5, .dirty = true}.toColumns(),
         "updated_at,deleted_at,dirty"},
        {"insert", SchedulesCompanion::insert("a", "p", 127, 60, 1, 2).toColumns(),
         "id,preset_id,days,minute,created_at,updated_at"},
        {"present null", SessionsCompanion{.endedAt = std::nullopt}.toColumns(), "ended_at"},
        {"empty", KeyValuesCompanion{}.toColumns(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(names(c.columns), c.expected) << c.name;

    // A field set to nullopt is present and writes a null, which clears the stored value. Leaving
    // the field out would keep what is stored.
    auto nullEnd = SessionsCompanion{.endedAt = std::nullopt}.toColumns();
    EXPECT_TRUE(isNull(nullEnd.front().second));
    // Booleans go to SQLite as the integers 1 and 0, as the CHECK on these columns demands. The
    // indexes follow the table order, in which "every" comes before "dirty".
    auto flags = TasksCompanion{.every = true, .dirty = false}.toColumns();
    EXPECT_EQ(flags[0].second, SqlValue(int64_t{1}));
    EXPECT_EQ(flags[1].second, SqlValue(int64_t{0}));
}

TEST(Companion, EqualityAndTextForm) {
    EXPECT_EQ(PresetsCompanion{.name = "a"}, PresetsCompanion{.name = "a"});
    EXPECT_NE(PresetsCompanion{.name = "a"}, PresetsCompanion{});
    // Present with null and absent are different values, as one clears a column and the other
    // leaves it alone.
    EXPECT_NE(SessionsCompanion{.endedAt = std::nullopt}, SessionsCompanion{});
    EXPECT_EQ(KeyValuesCompanion::insert("k", "v").toString(),
              "KeyValuesCompanion(key: present(k), value: present(v), rowid: absent)");
}

TEST(SessionRowCompanion, NullFieldsBecomeAbsentAndCopyWithClosesTheSession) {
    SessionRow row = sampleSession();
    SessionsCompanion companion = row.toCompanion();
    // Of the 13 fields the five nulls drop out and eight columns remain. Inserting them has the
    // same effect as writing the nulls, but an update made from them would not clear a column.
    EXPECT_EQ(names(companion.toColumns()),
              "id,preset_name,preset,started_at,log,status,updated_at,dirty");
    EXPECT_FALSE(companion.presetId.present());
    // The record carries no rowid, so there is nothing to hand over.
    EXPECT_FALSE(companion.rowid.present());

    // Set so that the copy has an optional field to carry along, next to the review, which stays
    // absent.
    row.tasks = R"({"t":true})";
    SessionsCompanion closed =
        row.toCompanion().copyWith(std::optional<double>(1700000100.0), std::string("ended"), 9000);
    EXPECT_EQ(closed.status.value(), "ended");
    EXPECT_EQ(closed.endedAt.value(), 1700000100.0);
    // The 9000 replaces the 5000 of the sample; fields that are not among the three arguments come
    // over unchanged.
    EXPECT_EQ(closed.updatedAt.value(), 9000);
    EXPECT_TRUE(closed.dirty.value());
    EXPECT_EQ(closed.tasks.value(), R"({"t":true})");
    EXPECT_FALSE(closed.review.present());

    // An empty argument keeps the field as it was, so this call cannot be used to clear the end of
    // a session.
    SessionsCompanion kept = row.toCompanion().copyWith({}, {}, {});
    EXPECT_EQ(kept.status.value(), "running");
}

TEST(RowRecord, EqualityHashTextAndJson) {
    SessionRow a = sampleSession();
    SessionRow b = a;
    EXPECT_EQ(a, b);
    // Equal records must have equal hashes. The reverse is not checked below, because different
    // records may share one.
    EXPECT_EQ(a.hash(), b.hash());
    b.startedAt += 1;
    EXPECT_NE(a, b);
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(KeyValue({"k", "v"}), KeyValue({"k", "v"}));

    PresetRow preset{"p",          "Name",       "{}",         "lamp",       "none",       1,   2,
                     std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true};
    Json json = preset.toJson();
    ASSERT_TRUE(json.contains("publicSlug"));
    // A null field stays in the JSON as an explicit null, under the record's field name and not
    // the column's.
    EXPECT_TRUE(json["publicSlug"].is_null());
    // The keys keep the order of the fields; sorted by letter, "color" would come first.
    EXPECT_EQ(json.begin().key(), "id");
    EXPECT_EQ(json["createdAt"], 1);
    EXPECT_EQ(preset.toString(),
              "PresetRow(id: p, name: Name, definition: {}, color: lamp, icon: none, createdAt: "
              "1, updatedAt: 2, deletedAt: null, publicSlug: null, groupId: null, groupName: "
              "null, source: null, dirty: true)");
    // The fraction of the start time has to survive, so it may not be written as an integer.
    EXPECT_TRUE(sampleSession().toJson()["startedAt"].is_number_float());
}

TEST(RowRecord, ScheduleCopyWithChangesOnlySkipUntil) {
    ScheduleRow row{"s", "p", 31, std::nullopt, 540,  "ask", 10, 123456,
                    "g", 1,   2,  std::nullopt, false};
    // Here nullopt does clear the field, unlike the arguments of the session's copyWith, where an
    // empty one keeps the old value.
    ScheduleRow copy = row.copyWith(std::nullopt);
    EXPECT_FALSE(copy.skipUntil);
    // With the one changed field put back, a single comparison covers all the others, including
    // updatedAt and dirty, which the copy does not touch.
    copy.skipUntil = row.skipUntil;
    EXPECT_EQ(copy, row);
}

TEST(Map, ConvertsEachKind) {
    SessionsTable sessions;
    // Several cells have another type than their column declares, as SQLite allows: a whole number
    // as the start, a real as updated_at and a text as deleted_at.
    auto row = rowOf({"id", "preset_id", "preset_name", "preset", "started_at", "log", "ended_at",
                      "status", "tasks", "review", "updated_at", "deleted_at", "dirty"},
                     {std::string("s"), nullptr, std::string("N"), std::string("{}"),
                      int64_t{1700000000}, std::string("[]"), 12.5, std::string("done"), nullptr,
                      nullptr, 99.9, std::string("42"), int64_t{0}});
    SessionRow s = sessions.map(row);
    EXPECT_EQ(s.startedAt, 1700000000.0);
    EXPECT_EQ(s.endedAt, 12.5);
    EXPECT_EQ(s.updatedAt, 99);  // a real truncates toward zero
    EXPECT_EQ(s.deletedAt, 42);  // a text is parsed
    EXPECT_FALSE(s.dirty);
    EXPECT_FALSE(s.presetId);

    // With a prefix, the table reads "t.key" instead of "key", so that columns of the same name
    // from several tables can stand in one row. The empty text must stay a text and not become a
    // null.
    auto prefixed = rowOf({"t.key", "t.value"}, {std::string("k"), std::string("")});
    KeyValue kv = KeyValuesTable().map(prefixed, "t");
    EXPECT_EQ(kv.key, "k");
    EXPECT_EQ(kv.value, "");

    // The value column takes no null, so the mapping throws instead of making up an empty text.
    auto broken = rowOf({"key", "value"}, {std::string("k"), nullptr});
    EXPECT_THROW(KeyValuesTable().map(broken), DbError);
}

TEST(ValidateIntegrity, FindingsPerRecordField) {
    SessionsTable sessions;
    // Two rules meet in these cases. A null in a column that takes none is reported for inserts
    // and updates alike, while a missing value counts only when inserting and only if the column
    // has neither a default nor room for null. Findings name the record's field, "presetName",
    // although the map says "preset_name".
    struct Case {
        const char* name;
        ColumnMap columns;
        bool inserting;
        std::vector<IntegrityFinding> expected;
    } cases[] = {
        {"complete insert",
         SessionsCompanion::insert("s", "N", "{}", 1.0, "[]", "done", 1).toColumns(),
         true,
         {}},
        {"update of dirty only", SessionsCompanion{.dirty = false}.toColumns(), false, {}},
        {"null ended_at",
         SessionsCompanion::insert("s", "N", "{}", 1.0, "[]", "done", 1,
                                   SessionsInsertOptions{.endedAt = std::nullopt})
             .toColumns(),
         true,
         {}},
        {"null preset_name",
         {{"id", std::string("s")},
          {"preset_name", nullptr},
          {"preset", std::string("{}")},
          {"started_at", 1.0},
          {"log", std::string("[]")},
          {"status", std::string("done")},
          {"updated_at", int64_t{1}}},
         true,
         {{"presetName", "this column takes no null"}}},
        {"missing required on insert",
         SessionsCompanion{.id = "s", .dirty = true}.toColumns(),
         true,
         {{"presetName", "this value is required, but missing"},
          {"preset", "this value is required, but missing"},
          {"startedAt", "this value is required, but missing"},
          {"log", "this value is required, but missing"},
          {"status", "this value is required, but missing"},
          {"updatedAt", "this value is required, but missing"}}},
        {"null in update", {{"status", nullptr}}, false, {{"status", "this column takes no null"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sessions.validateIntegrity(c.columns, c.inserting), c.expected) << c.name;
    }
    // A companion can be passed directly too. An insert needs seven fields: id, presetName,
    // preset, startedAt, log, status and updatedAt. Only the status is given, so six findings
    // remain.
    EXPECT_EQ(sessions.validateIntegrity(SessionsCompanion{.status = "done"}, true).size(), 6u);
}

TEST(ReadConversions, ByKind) {
    // Each row gives one stored value and its three readings. Reals and numeric texts lose their
    // fraction toward zero as integers: -2.9 gives -2 and "1.5" gives 1. The text "abc" reads as 0
    // in both number forms but as true, so a boolean is not simply the integer reading compared
    // with zero.
    struct Case {
        SqlValue stored;
        int64_t integer;
        double real;
        bool boolean;
    } cases[] = {
        {int64_t{7}, 7, 7.0, true},          {-2.9, -2, -2.9, true},
        {std::string("42"), 42, 42.0, true}, {std::string("1.5"), 1, 1.5, true},
        {int64_t{0}, 0, 0.0, false},         {std::string("abc"), 0, 0.0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readInteger(c.stored), c.integer) << describe(c.stored);
        EXPECT_EQ(readReal(c.stored), c.real) << describe(c.stored);
        EXPECT_EQ(readBoolean(c.stored), c.boolean) << describe(c.stored);
    }
}

TEST(SqlText, LiteralsAndIdentifiersAreQuoted) {
    // A single quote inside a literal is doubled; left single, it would end the text early.
    EXPECT_EQ(sqlLiteral(std::string("it's")), "'it''s'");
    EXPECT_EQ(sqlLiteral(int64_t{1}), "1");
    // Identifiers stand in double quotes, so there it is the double quote that is doubled.
    EXPECT_EQ(quoteIdentifier(R"(a"b)"), R"("a""b")");
}

}  // namespace
}  // namespace quill::data
