/*
 * Builds SQLite files as older schema versions would have left them, opens them with AppDatabase
 * and checks what the migration made of them. The old tables come from the frozen shapes in the
 * steps, and one function, oldValue, both fills their cells and later predicts them, so expected
 * values need no second list. The database is driven through futures that are awaited by turning
 * the event loop. AppDatabase lives in an inner block wherever the raw file is hashed or reopened
 * afterwards, so that it is gone by then.
 */
#include "data/db.h"
#include "data/db_steps.h"

#include "db_test_support.h"

#include <QCryptographicHash>
#include <QFile>

#include <map>

namespace quill::data {
namespace {

using namespace quill::data::testing;
using steps::schemaAt;
using steps::TableShape;

// The value an old file holds in a column, chosen by the column's name and type so
// that every column of every version has a distinct, checkable value.
SqlValue oldValue(const TableShape& shape, const steps::ColumnDef& column) {
    // The named columns come before the general rule because their type alone would give an unfit
    // value. By the INTEGER rule "dirty" would become 1005, which its CHECK of 0 or 1 refuses, and
    // the key must be "theme" because the tests read that setting back.
    const std::string& name = column.name;
    if (name == "id") return shape.table + "-1";
    if (name == "key") return std::string("theme");
    if (name == "value") return std::string("dark");
    if (name == "dirty") return int64_t{0};
    if (name == "every") return int64_t{1};
    if (name == "started_at") return 1700000000.25;
    if (name == "ended_at") return 1700000100.5;
    // The length of the name makes the number: "minute" gives 1006 and "created_at" gives 1010.
    if (column.type == "INTEGER") return int64_t{1000 + static_cast<int64_t>(name.size())};
    // Text cells name their own origin, such as "presets.icon", and the tests below spell these
    // words out. Nullable columns are filled too, so a null read after the migration points to a
    // column that the old file did not have.
    return shape.table + "." + name;
}

// Writes a file of `version` from the frozen shapes, with one row in each table.
void buildFile(const std::string& path, int version) {
    // Opened directly and not through AppDatabase, which would bring the tables to the current
    // schema.
    auto c = SqlConnection::open(path, 100);
    for (const auto& shape : schemaAt(version).tables) {
        c->execute(shape.createStatement());
        std::string names;
        std::string marks;
        SqlParams values;
        // Names, marks and values grow together, so that the nth mark binds the value of the nth
        // column: for a table of "key" and "value" the marks are "?, ?".
        for (const auto& column : shape.columns) {
            names += (names.empty() ? "" : ", ") + quoteIdentifier(column.name);
            marks += marks.empty() ? "?" : ", ?";
            values.push_back(oldValue(shape, column));
        }
        c->write("INSERT INTO " + quoteIdentifier(shape.table) + " (" + names + ") VALUES (" +
                     marks + ")",
                 values, shape.table);
    }
    // The migration picks its first step by this number and not by the tables it finds, so it has
    // to match the shapes written above.
    c->setUserVersion(version);
}

// The row that buildFile wrote into the table of `shape`, as it reads now.
std::map<std::string, SqlValue> rowOf(SqlConnection& c, const TableShape& shape) {
    // The key column is taken from the shape since it differs by table: "key" with the value
    // "theme" in the settings, "id" with a value such as "presets-1" in others.
    const auto& key = shape.column(shape.primaryKey);
    auto rows = c.query("SELECT * FROM " + quoteIdentifier(shape.table) + " WHERE " +
                            quoteIdentifier(key.name) + " = ?",
                        {oldValue(shape, key)});
    EXPECT_EQ(rows.size(), 1u) << shape.table;
    std::map<std::string, SqlValue> out;
    // The expectation above does not stop the function, so a missing row gives an empty map here
    // instead of an access past the end. The caller then fails on the first column it looks up.
    if (rows.empty()) return out;
    for (size_t i = 0; i < rows[0].names().size(); ++i)
        out[rows[0].names()[i]] = rows[0].values()[i];
    return out;
}

QByteArray fileHash(const std::string& path) {
    // The hash covers the bytes of the whole database file. The schema version is part of them, so
    // even a change of that number alone would show.
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

std::string integrity(SqlConnection& c) {
    return readText(c.queryValue("PRAGMA integrity_check"));
}

// The parameter is the schema version that the file starts from.
class MigrateFrom : public ::testing::TestWithParam<int> {};

TEST_P(MigrateFrom, ReachesTheCurrentSchemaKeepingEveryRow) {
    const int from = GetParam();
    TempStore store;
    buildFile(store.file(), from);
    {
        AppDatabase db(store.options());
        // Files from before the key existed have no "activeRun": none is invented.
        EXPECT_EQ(await(db.readSettings()), (SettingsMap{{"theme", "dark"}}));
        auto preset = await(db.preset("presets-1"));
        ASSERT_TRUE(preset);
        // The step from 4 adds the icon with the default "none". Files from version 5 on hold the
        // value that buildFile wrote, and no step may overwrite it.
        EXPECT_EQ(preset->icon, from >= 5 ? "presets.icon" : "none");
        // buildFile fills each column of the old shape, so a null here means that none of the
        // tested versions had this column and that the step adding it leaves it empty.
        EXPECT_FALSE(preset->source);
        // Version 8 still calls these columns class_id and class_name. The cell keeps its old text
        // under the new name, which shows that the column was renamed and not created afresh.
        if (from == 8) {
            EXPECT_EQ(preset->groupId, "presets.class_id");
            EXPECT_EQ(preset->groupName, "presets.class_name");
        }
        if (from == 9) {
            EXPECT_EQ(preset->groupId, "presets.group_id");
        }
        auto session = await(db.session("sessions-1"));
        ASSERT_TRUE(session);
        EXPECT_EQ(session->startedAt, 1700000000.25);
        // The column came with version 3 and the review below with version 4; rows from older
        // files read as null there.
        EXPECT_EQ(session->tasks,
                  from >= 3 ? std::optional<std::string>("sessions.tasks") : std::nullopt);
        EXPECT_EQ(session->review,
                  from >= 4 ? std::optional<std::string>("sessions.review") : std::nullopt);
        // Rows of tables that a step created can be written and read.
        await(db.saveTask(taskInsert("new-task", "presets-1", 1)));
        await(db.saveSchedule(scheduleInsert("new-schedule", "presets-1")));
        EXPECT_TRUE(await(db.task("new-task")));
    }

    // A new connection after the block reads what is stored in the file, not what AppDatabase may
    // still hold in memory.
    auto c = SqlConnection::open(store.file(), 100);
    EXPECT_EQ(c->userVersion(), 10);
    EXPECT_EQ(integrity(*c), "ok");
    // Serves only as the description of the current tables; it is given no file.
    const GeneratedAppDatabase current;
    for (const TableInfo* table : current.allTables()) {
        auto info =
            c->query("PRAGMA table_info(" + quoteIdentifier(table->actualTableName()) + ")");
        std::map<std::string, std::pair<std::string, bool>> found;  // name -> (type, notnull)
        for (const auto& row : info) {
            found[readText(*row.find("name"))] = {readText(*row.find("type")),
                                                  readInteger(*row.find("notnull")) != 0};
        }
        // With equal counts and each described column found below, no leftover column of an old
        // version can remain unnoticed.
        ASSERT_EQ(found.size(), table->columns().size()) << table->actualTableName();
        for (const auto& column : table->columns()) {
            // Has to stop the test, because the lookups that follow would add an empty entry for a
            // missing name.
            ASSERT_TRUE(found.count(column.name)) << table->actualTableName() << "." << column.name;
            EXPECT_EQ(found[column.name].first, sqlType(column.kind)) << column.name;
            EXPECT_EQ(found[column.name].second, !column.nullable) << column.name;
        }
    }
    // Every value of the old file is still there, under its new name where renamed.
    for (const auto& shape : schemaAt(from).tables) {
        // The old shape supplies the key and the expected values, while the row comes back under
        // its current column names. From version 8, "class_id" is looked up as "group_id" and must
        // still hold "presets.class_id".
        auto now = rowOf(*c, shape);
        for (const auto& column : shape.columns) {
            std::string name = column.name == "class_id"     ? "group_id"
                               : column.name == "class_name" ? "group_name"
                                                             : column.name;
            ASSERT_TRUE(now.count(name)) << shape.table << "." << name;
            EXPECT_EQ(now[name], oldValue(shape, column)) << shape.table << "." << name;
        }
    }
}

// Versions 6 and 7 are left out because no step starts from them; the next test covers how they
// are refused.
INSTANTIATE_TEST_SUITE_P(EveryEarlierVersion, MigrateFrom, ::testing::Values(1, 2, 3, 4, 5, 8, 9),
                         [](const auto& info) { return "v" + std::to_string(info.param); });

TEST(Migration, RefusedVersionsLeaveTheFileUntouched) {
    struct Case {
        int version;
        DbError::Kind kind;
        const char* message;
    } cases[] = {
        {6, DbError::Kind::invalidArgument, "Unknown migration from 6"},
        {7, DbError::Kind::invalidArgument, "Unknown migration from 7"},
        {11, DbError::Kind::downgrade,
         "Migration steps can only upgrade (a downgrade from 11 to 10 was asked for)"},
        {-1, DbError::Kind::invalidArgument, "Unknown migration from -1"},
    };
    for (const auto& c : cases) {
        TempStore store;
        // The tables are those of version 5 in each case, since version 6 has no frozen shapes to
        // build from. Only the number set next differs, so the refusal depends on that number
        // alone.
        buildFile(store.file(), 5);
        SqlConnection::open(store.file(), 100)->setUserVersion(c.version);
        QByteArray before = fileHash(store.file());
        {
            AppDatabase db(store.options());
            DbError first = awaitError(db.readSettings());
            EXPECT_EQ(first.kind(), c.kind) << c.version;
            EXPECT_EQ(first.message(), c.message);
            // The failure stands for every later statement; the plan is not tried again.
            DbError later = awaitError(db.preset("presets-1"));
            EXPECT_EQ(later.message(), c.message);
        }
        // Compared after the block, when the database has been closed, so a write made while
        // closing would be caught as well.
        EXPECT_EQ(fileHash(store.file()), before) << c.version;
    }
}

TEST(Migration, CurrentFileRunsNoStep) {
    TempStore store;
    { AppDatabase(store.options()).writeSetting("k", "v"); }
    // The write above was not awaited. Its database has been destroyed by now, and the value read
    // back below shows that the write was completed first.
    QByteArray before = fileHash(store.file());
    {
        AppDatabase db(store.options());
        EXPECT_EQ(await(db.readSettings())["k"], "v");
    }
    // Equal bytes mean that opening and reading a current file writes nothing, not even the same
    // version number again.
    EXPECT_EQ(fileHash(store.file()), before);
}

TEST(Migration, AFailedStepLeavesTheLastCompletedVersionAndResumesLater) {
    TempStore store;
    // From version 1 the steps to 2, 3 and 4 succeed, and the one from 4 to 5 then meets the
    // column added below.
    buildFile(store.file(), 1);
    // A column that the step from 4 adds is already there, so that step fails.
    SqlConnection::open(store.file(), 100)
        ->execute(R"(ALTER TABLE "presets" ADD COLUMN "icon" TEXT NOT NULL DEFAULT 'x')");
    {
        AppDatabase db(store.options());
        DbError error = awaitError(db.readSettings());
        EXPECT_EQ(error.kind(), DbError::Kind::sqlite);
        EXPECT_NE(error.message().find("duplicate column name"), std::string::npos)
            << error.message();
    }
    {
        auto c = SqlConnection::open(store.file(), 100);
        // The three completed steps stay, since each was committed on its own; the failure does
        // not throw the file back to version 1.
        EXPECT_EQ(c->userVersion(), 4);
        EXPECT_EQ(integrity(*c), "ok");
        auto session = rowOf(*c, schemaAt(4).table("sessions"));
        // The step from 3 to 4 adds this column, so its presence shows that the tables agree with
        // the stored version.
        EXPECT_TRUE(session.count("review"));
        // Nothing of the failed step stays behind: the step and its version commit together.
        c->execute(R"(ALTER TABLE "presets" DROP COLUMN "icon")");
    }
    AppDatabase db(store.options());
    EXPECT_EQ(await(db.readSettings()), (SettingsMap{{"theme", "dark"}}));
    // The value is "none" and not "x": the obstructing column was dropped, and the resumed step
    // created its own with its own default.
    EXPECT_EQ(await(db.preset("presets-1"))->icon, "none");
    EXPECT_EQ(await(db.sql().run<int>([](SqlConnection& c) { return c.userVersion(); })), 10);
}

TEST(Migration, StepsWorkOnFrozenShapes) {
    // The frozen text differs from today's statement: the CHECK and the key are unquoted and there
    // is no "group_id". Steps must build the old form, because later steps expect to find it and
    // alter it.
    EXPECT_EQ(schemaAt(2).table("schedules").createStatement(),
              R"(CREATE TABLE IF NOT EXISTS "schedules" ("id" TEXT NOT NULL, "preset_id" TEXT )"
              R"(NOT NULL, "days" INTEGER NOT NULL, "date" TEXT NULL, "minute" INTEGER NOT NULL, )"
              R"("start" TEXT NOT NULL DEFAULT 'ask', "remind_minutes" INTEGER NULL, )"
              R"("skip_until" INTEGER NULL, "created_at" INTEGER NOT NULL, "updated_at" INTEGER )"
              R"(NOT NULL, "deleted_at" INTEGER NULL, "dirty" INTEGER NOT NULL DEFAULT 1 CHECK )"
              R"((dirty IN (0, 1)), PRIMARY KEY(id));)");
    EXPECT_FALSE(schemaAt(2).has("tasks"));
    EXPECT_TRUE(schemaAt(6).tables.empty());
    // Each step has to start where the one before ended. The chain goes from 5 straight to 8,
    // which is why files marked 6 or 7 have no way forward.
    std::vector<std::pair<int, int>> chain;
    for (const auto& step : steps::allSteps()) chain.emplace_back(step.from, step.to);
    EXPECT_EQ(chain, (std::vector<std::pair<int, int>>{
                         {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 8}, {8, 9}, {9, 10}}));
}

}  // namespace
}  // namespace quill::data
