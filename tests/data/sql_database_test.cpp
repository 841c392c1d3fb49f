/*
 * Exercises the SQL layer below the app database: jobs on one worker thread, transactions, watched
 * queries, and the record of changed rows. The fixture's tests issue work from the test thread and
 * wait by turning its event loop, where the deliveries arrive; settling afterwards gives an
 * unwanted further delivery the time to show. The changed-rows tests leave out the worker and use
 * an SqlConnection directly. There a reader takes a change point and later asks which rows have
 * changed since.
 */
#include "data/sql_database.h"
#include "data/sql_transaction.h"

#include "db_test_support.h"

#include <QThread>

#include <sqlite3.h>

#include <numeric>
#include <optional>

namespace quill::data {
namespace {

using namespace quill::data::testing;

// A bare SQL layer over one table "t" (n INTEGER), created by its schema plan.
class SqlDatabaseTest : public ::testing::Test {
protected:
    // Declared before the database, which needs the path when it is made. Members are destroyed in
    // reverse, so the database closes before the folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<SqlDatabase> db = make();

    std::unique_ptr<SqlDatabase> make() {
        SqlOptions options;
        options.path = dir.path() + "/t.sqlite";
        options.busyTimeoutMs = 100;
        return std::make_unique<SqlDatabase>(options, [](SqlConnection& c, int) {
            c.execute(R"(CREATE TABLE IF NOT EXISTS "t" ("n" INTEGER NOT NULL))");
        });
    }

    // The last argument of write names the table that changed, which is how watchers of "t" come
    // to hear of it. Callers may drop the future; the job runs all the same.
    QFuture<void> insert(int64_t n) {
        return db->run<void>(
            [n](SqlConnection& c) { c.write(R"(INSERT INTO "t" ("n") VALUES (?))", {n}, "t"); });
    }

    // Static, so that its address can be passed as a query to run and watch. Ordering by rowid
    // returns the rows in the order of their insertion.
    static std::vector<int64_t> all(SqlConnection& c) {
        std::vector<int64_t> out;
        for (const auto& row : c.query(R"(SELECT "n" FROM "t" ORDER BY rowid)")) {
            out.push_back(readInteger(row.values()[0]));
        }
        return out;
    }

    // The callbacks hold a pointer to `into`, so it must outlive the subscription. The tests
    // declare it first, which makes it the last to be destroyed.
    SqlSubscription watchAll(Deliveries<std::vector<int64_t>>& into) {
        return db->watch<std::vector<int64_t>>({"t"}, &SqlDatabaseTest::all, into.onRows(),
                                               into.onError());
    }
};

TEST_F(SqlDatabaseTest, StatementsRunOnTheWorkerInIssueOrder) {
    QThread* ui = QThread::currentThread();
    std::vector<int> order;  // only the worker touches it until the last future is awaited
    // The thread is captured here and compared on the worker, because asking for the current
    // thread inside the job gives the worker itself.
    QFuture<QString> where = db->run<QString>([ui, &order](SqlConnection&) {
        EXPECT_NE(QThread::currentThread(), ui);
        order.push_back(0);
        return QThread::currentThread()->objectName();
    });
    for (int i = 1; i <= 200; ++i) {
        insert(i);
        db->run<void>([i, &order](SqlConnection&) { order.push_back(i); });
    }
    // Issued after all the others, so once it completes, the 200 inserts and the jobs between them
    // have run and `order` may be read from this thread.
    auto rows = await(db->run<std::vector<int64_t>>(&SqlDatabaseTest::all));
    EXPECT_EQ(await(where), "worker");
    EXPECT_EQ(db->workerThread()->objectName(), "worker");
    ASSERT_EQ(rows.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(rows[i], i + 1);
    // There are 201 entries, the first job's 0 and then 1 to 200, hence the inclusive bound.
    for (int i = 0; i <= 200; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(SqlDatabaseTest, ATransactionThatIsNotCommittedRollsBackAndNotifiesNobody) {
    Deliveries<std::vector<int64_t>> seen;
    auto sub = watchAll(seen);
    // The first delivery shows the still empty table. Waiting for it fixes the count at one, so
    // any later delivery can be told apart.
    ASSERT_TRUE(seen.waitFor(1));
    DbError error = awaitError(db->run<void>([](SqlConnection& c) {
        // The refused second insert throws, commit is not reached, and the destructor undoes the
        // first insert.
        SqlTransaction transaction(c);
        c.write(R"(INSERT INTO "t" ("n") VALUES (1))", {}, "t");
        c.write(R"(INSERT INTO "t" ("n") VALUES (NULL))", {}, "t");  // refused
        transaction.commit();
    }));
    EXPECT_EQ(error.sqliteCode(), SQLITE_CONSTRAINT);
    settle(*db);
    // Still one: a write that was rolled back may not wake the watchers, although it ran without
    // error.
    EXPECT_EQ(seen.values.size(), 1u);
    EXPECT_TRUE(await(db->run<std::vector<int64_t>>(&SqlDatabaseTest::all)).empty());

    // Committed: seen once, after the commit, with both rows.
    await(db->run<void>([](SqlConnection& c) {
        SqlTransaction transaction(c);
        c.write(R"(INSERT INTO "t" ("n") VALUES (1))", {}, "t");
        c.write(R"(INSERT INTO "t" ("n") VALUES (2))", {}, "t");
        transaction.commit();
    }));
    ASSERT_TRUE(seen.waitFor(2));
    // Gives a third delivery the chance to arrive, which would mean that the two writes were
    // announced separately.
    settle(*db);
    ASSERT_EQ(seen.values.size(), 2u);
    EXPECT_EQ(seen.values.back(), (std::vector<int64_t>{1, 2}));
}

TEST_F(SqlDatabaseTest, WatchersCoalesceBurstsAndEndWithTheLatestRows) {
    Deliveries<std::vector<int64_t>> first;
    Deliveries<std::vector<int64_t>> second;
    auto a = watchAll(first);
    auto b = watchAll(second);
    // None of the inserts is awaited, so that changes come in while a watched query may still be
    // running.
    for (int i = 0; i < 100; ++i) insert(i);
    // Waits for the content and not for a number of deliveries, because how many runs are merged
    // depends on timing.
    ASSERT_TRUE(spinUntil([&] {
        return !first.values.empty() && first.values.back().size() == 100 &&
               !second.values.empty() && second.values.back().size() == 100;
    }));
    settle(*db);
    EXPECT_EQ(first.values.back().size(), 100u);
    // One run for each insert on top of the first would give up to 101 deliveries.
    EXPECT_LT(first.values.size(), 100u) << "runs pile up instead of coalescing";
    EXPECT_TRUE(first.errors.empty());
}

TEST_F(SqlDatabaseTest, AFailingWatchedQueryDeliversItsError) {
    Deliveries<int> seen;
    auto sub = db->watch<int>(
        {"t"},
        [](SqlConnection& c) {
            return static_cast<int>(readInteger(c.queryValue(R"(SELECT "x" FROM "missing")")));
        },
        seen.onRows(), seen.onError());
    // Errors count as deliveries here, so the wait ends although no value ever arrives.
    ASSERT_TRUE(seen.waitFor(1));
    ASSERT_EQ(seen.errors.size(), 1u);
    EXPECT_NE(seen.errors[0].message().find("no such table"), std::string::npos);
}

TEST_F(SqlDatabaseTest, SubscriptionsEndWithTheirHandlesAndOutliveTheDatabase) {
    Deliveries<std::vector<int64_t>> seen;
    auto sub = watchAll(seen);
    ASSERT_TRUE(seen.waitFor(1));
    SqlSubscription moved = std::move(sub);
    // Moving hands the subscription over, so destroying the old handle cannot end it.
    EXPECT_FALSE(sub.active());
    EXPECT_TRUE(moved.active());
    moved.reset();
    // Awaited, so that the change has certainly happened before the silence of the ended
    // subscription is checked.
    await(insert(1));
    settle(*db);
    EXPECT_EQ(seen.values.size(), 1u);

    auto late = watchAll(seen);
    QFuture<void> pending = insert(2);
    db.reset();  // lets issued statements finish first
    // Checked without turning the event loop: destroying the database has to complete the issued
    // insert by itself.
    EXPECT_TRUE(pending.isFinished());
    EXPECT_FALSE(late.active());
    // Resetting a handle whose database is gone must do no harm, as handles may be destroyed later
    // than the database.
    late.reset();
}

TEST_F(SqlDatabaseTest, TableListenersHearOnlyTheirTables) {
    std::vector<TableSet> heard;
    // This table does not even exist; a listener only names what it wants to hear about.
    auto sub = db->onTablesChanged({"other"}, [&](const TableSet& t) { heard.push_back(t); });
    std::vector<TableSet> any;
    // An empty set stands for all tables. This listener also tells the test when the announcement
    // has gone out, so that the silence of the other one means something.
    auto all = db->onTablesChanged({}, [&](const TableSet& t) { any.push_back(t); });
    await(insert(1));
    ASSERT_TRUE(spinUntil([&] { return any.size() == 1; }));
    settle(*db);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(any[0], (TableSet{"t"}));
}

// The rows of "t" that a connection tells as changed after an action, from a point
// taken once rows 1 to 3 were stored; none: the whole table must be read again.
struct ChangedRowsCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::function<void(SqlConnection&, const std::string& path)> action;
    // An empty list and none differ: the first says that nothing has changed, the second that the
    // rows cannot be told.
    std::optional<std::vector<int64_t>> told;
};

class ChangedRowsTest : public ::testing::TestWithParam<ChangedRowsCase> {};

void insertInto(SqlConnection& c, const char* table, int64_t n) {
    c.write("INSERT INTO \"" + std::string(table) + "\" (\"n\") VALUES (?)", {n}, table);
}

// Row 4 added and row 2 changed in one transaction, committed or rolled back.
std::function<void(SqlConnection&, const std::string&)> insertAndUpdateIn(bool committed) {
    // The flag is captured by value because the returned function runs long after this call has
    // ended.
    return [committed](SqlConnection& c, const std::string&) {
        SqlTransaction transaction(c);
        insertInto(c, "t", 4);
        c.write(R"(UPDATE "t" SET "n" = 9 WHERE rowid = 2)", {}, "t");
        // Without the commit, the destructor rolls both writes back and no row may be told. With
        // it the answer is 2 and 4, in the order of the rowids, although row 4 was written first.
        if (committed) transaction.commit();
    };
}

TEST_P(ChangedRowsTest, TellsTheRowsCommittedWritesChanged) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/rows.sqlite").toStdString();
    auto c = SqlConnection::open(path, 100);
    c->execute(R"(CREATE TABLE "t" ("n" INTEGER NOT NULL))");
    c->execute(R"(CREATE TABLE "u" ("n" INTEGER NOT NULL))");
    // In a new table the rowids count from 1, so the values 1 to 3 sit in the rows of the same
    // numbers.
    for (int64_t n = 1; n <= 3; ++n) insertInto(*c, "t", n);
    const uint64_t point = c->changePoint();
    // Creating the tables and filling them lies before the point and must not be told.
    EXPECT_EQ(c->changedRowsSince("t", point), std::vector<int64_t>{});

    GetParam().action(*c, path);
    EXPECT_EQ(c->changedRowsSince("t", point), GetParam().told);
    // Whatever happened, a reader that reads now is told nothing more.
    EXPECT_EQ(c->changedRowsSince("t", c->changePoint()), std::vector<int64_t>{});
}

// The cases fall into three groups. Writes to single rows give their rowids, while undone writes
// and writes to another table give an empty list. Deleting the whole table, running a statement
// through execute, exceeding the record and writing from another connection give none, and the
// reader has to start over.
INSTANTIATE_TEST_SUITE_P(
    Writes, ChangedRowsTest,
    ::testing::Values(
        ChangedRowsCase{"anInsert", [](SqlConnection& c, auto&) { insertInto(c, "t", 4); },
                        std::vector<int64_t>{4}},
        ChangedRowsCase{"updatesAndDeletesNameTheirRows",
                        [](SqlConnection& c, auto&) {
                            c.write(R"(UPDATE "t" SET "n" = 7 WHERE rowid = 3)", {}, "t");
                            c.write(R"(DELETE FROM "t" WHERE rowid = 1)", {}, "t");
                            // Row 3 is changed twice but told once, and the answer is sorted: 1
                            // and 3.
                            c.write(R"(UPDATE "t" SET "n" = 8 WHERE rowid = 3)", {}, "t");
                        },
                        std::vector<int64_t>{1, 3}},
        ChangedRowsCase{"aCommittedTransaction", insertAndUpdateIn(true),
                        std::vector<int64_t>{2, 4}},
        ChangedRowsCase{"aRolledBackTransaction", insertAndUpdateIn(false), std::vector<int64_t>{}},
        ChangedRowsCase{"aStatementRefusedHalfWay",
                        [](SqlConnection& c, auto&) {
                            // Copies rows 1 to 3, then refuses a null: none stays.
                            EXPECT_THROW(c.write(R"(INSERT INTO "t" ("n") SELECT "n" FROM "t"
                                                    UNION ALL SELECT NULL)",
                                                 {}, "t"),
                                         DbError);
                        },
                        std::vector<int64_t>{}},
        ChangedRowsCase{"anotherTable", [](SqlConnection& c, auto&) { insertInto(c, "u", 1); },
                        std::vector<int64_t>{}},
        ChangedRowsCase{"everyRowDeleted",
                        [](SqlConnection& c, auto&) { c.write(R"(DELETE FROM "t")", {}, "t"); },
                        std::nullopt},
        ChangedRowsCase{"aStatementRunAsIs",
                        [](SqlConnection& c, auto&) { c.execute(R"(UPDATE "t" SET "n" = 5)"); },
                        std::nullopt},
        ChangedRowsCase{"moreRowsInOneTransactionThanTheRecordKeeps",
                        [](SqlConnection& c, auto&) {
                            SqlTransaction transaction(c);
                            // The inclusive bound makes one insert more than the record keeps, the
                            // smallest number that no longer fits.
                            for (size_t i = 0; i <= SqlConnection::kKeptChanges; ++i)
                                insertInto(c, "t", 10);
                            transaction.commit();
                        },
                        std::nullopt},
        ChangedRowsCase{"anotherConnection",
                        [](SqlConnection&, const std::string& path) {
                            // The path is passed to the actions for this case. The first
                            // connection can notice that the file has changed but did not see
                            // which rows.
                            auto other = SqlConnection::open(path, 100);
                            insertInto(*other, "t", 4);
                        },
                        std::nullopt}),
    [](const ::testing::TestParamInfo<ChangedRowsCase>& info) { return info.param.name; });

// The record keeps the latest changes: a reader from before the ones it cut reads
// the whole table, a later one is told its rows.
TEST(ChangedRows, TheRecordIsCutPastItsBound) {
    QTemporaryDir dir;
    auto c = SqlConnection::open((dir.path() + "/rows.sqlite").toStdString(), 100);
    c->execute(R"(CREATE TABLE "t" ("n" INTEGER NOT NULL))");
    const uint64_t before = c->changePoint();
    // Leaves room for 100 more changes. The 200 that follow exceed the bound by 100, so the oldest
    // entries are cut while the later 200 all stay.
    const int64_t first = SqlConnection::kKeptChanges - 100;
    {
        SqlTransaction transaction(*c);
        for (int64_t i = 0; i < first; ++i) insertInto(*c, "t", i);
        transaction.commit();
    }
    const uint64_t between = c->changePoint();
    {
        SqlTransaction transaction(*c);
        for (int64_t i = 0; i < 200; ++i) insertInto(*c, "t", i);
        transaction.commit();
    }
    // This reader would need the entries that were cut; a partial list would make it miss rows, so
    // it gets none.
    EXPECT_EQ(c->changedRowsSince("t", before), std::nullopt);
    std::vector<int64_t> latest(200);
    // The table started empty, so the second batch has the rowids from first + 1 on. With a bound
    // of 1000, for example, the first batch would fill rows 1 to 900 and the second 901 to 1100.
    std::iota(latest.begin(), latest.end(), first + 1);
    EXPECT_EQ(c->changedRowsSince("t", between), latest);
}

}  // namespace
}  // namespace quill::data
