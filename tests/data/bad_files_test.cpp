/*
 * Each test builds a TempStore, spoils its file or limits what a connection may do with it, then
 * drives AppDatabase and checks the SQLite code that comes back. fillStore writes known rows, and
 * expectStoreIntact counts them again through a separate connection. Where the file must not
 * change at all, a hash taken before AppDatabase is created is compared with one taken afterwards.
 * Many failures are provoked through readSettings, because opening and upgrading happen on the way
 * to the first statement, so even a read can report them.
 */
#include "data/db.h"

#include "db_test_support.h"

#include <QCryptographicHash>
#include <QFile>

#include <sqlite3.h>
#include <unistd.h>

// The store meets files it cannot use: not a database, locked by another process,
// read-only, or on a full disk. Each gives a clear error, and nothing already
// stored is lost or rewritten.
namespace quill::data {
namespace {

using namespace quill::data::testing;

// A failed open is recorded as a test failure but does not stop the function, which then hashes
// empty data. Two such hashes would match, so it is the EXPECT here that exposes an unreadable
// file.
QByteArray fileHash(const std::string& path) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A current file holding one preset and one session.
void fillStore(const TempStore& store) {
    // Every write is awaited before the next starts, and db is destroyed on return, so callers
    // begin with finished rows.
    AppDatabase db(store.options());
    await(db.savePreset(presetInsert("p", 1)));
    await(db.saveSession(sessionInsert("s", 10.0)));
    await(db.writeSetting("theme", "dark"));
}

// Fits only a store filled by fillStore with no rows added since: one extra preset makes the count
// 2 and fails.
void expectStoreIntact(const TempStore& store) {
    auto c = SqlConnection::open(store.file(), 100);
    EXPECT_EQ(readText(c->queryValue("PRAGMA integrity_check")), "ok");
    EXPECT_EQ(readInteger(c->queryValue(R"(SELECT count(*) FROM "presets")")), 1);
    EXPECT_EQ(readInteger(c->queryValue(R"(SELECT count(*) FROM "sessions")")), 1);
    EXPECT_EQ(readText(c->queryValue(R"(SELECT "value" FROM "key_values" WHERE "key" = 'theme')")),
              "dark");
}

AppDatabase::Options withPragma(const TempStore& store, std::string pragma) {
    auto options = store.options();
    options.afterOpen = [pragma](SqlConnection& c) { c.execute(pragma); };
    return options;
}

TEST(BadFiles, AFileThatIsNotADatabaseIsRefusedAndLeftAlone) {
    TempStore store;
    {
        QFile file(QString::fromStdString(store.file()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The line is 44 bytes, so forty copies make 1760, longer than SQLite's 100-byte header,
        // and the text does not begin with the header string SQLite looks for.
        file.write(QByteArray("These are somebody's notes, not a database.\n").repeated(40));
    }
    QByteArray before = fileHash(store.file());
    AppDatabase db(store.options());
    for (int attempt = 0; attempt < 2; ++attempt) {  // each statement tries to open again
        DbError error = awaitError(db.readSettings());
        EXPECT_EQ(error.kind(), DbError::Kind::sqlite);
        EXPECT_EQ(error.sqliteCode(), SQLITE_NOTADB);
        EXPECT_NE(error.message().find("not a database"), std::string::npos) << error.message();
    }
    EXPECT_EQ(awaitError(db.writeSetting("k", "v")).sqliteCode(), SQLITE_NOTADB);
    EXPECT_EQ(fileHash(store.file()), before);
}

TEST(BadFiles, AFileLockedByAnotherProcessFailsUntilTheLockGoes) {
    TempStore store;
    fillStore(store);
    auto other = SqlConnection::open(store.file(), 0);
    // Outside WAL mode an exclusive transaction shuts out readers too, so even readSettings gets
    // SQLITE_BUSY. A second connection is enough to play the other process, since SQLite locks
    // also hold between connections.
    other->execute("BEGIN EXCLUSIVE");
    AppDatabase db(store.options());
    DbError error = awaitError(db.readSettings());
    EXPECT_EQ(error.sqliteCode(), SQLITE_BUSY);
    EXPECT_NE(error.message().find("locked"), std::string::npos) << error.message();
    other->execute("ROLLBACK");
    // The same db object must recover once the lock goes; a failed open may not be remembered as
    // final.
    EXPECT_EQ(await(db.readSettings())["theme"], "dark");

    // Locked again while open: the write fails and the stored rows stay.
    other->execute("BEGIN EXCLUSIVE");
    EXPECT_EQ(awaitError(db.savePreset(presetInsert("q", 2))).sqliteCode(), SQLITE_BUSY);
    EXPECT_EQ(awaitError(db.wipe()).sqliteCode(), SQLITE_BUSY);
    other->execute("ROLLBACK");
    // A refused write must not land later: with the lock gone, "q" is still absent, and the failed
    // wipe has removed nothing.
    EXPECT_FALSE(await(db.preset("q")));
    expectStoreIntact(store);
}

TEST(BadFiles, AnUpgradeBlockedByAnotherWriterIsTriedAgainLater) {
    TempStore store;
    {
        auto c = SqlConnection::open(store.file(), 100);
        c->execute(R"(CREATE TABLE "presets" ("id" TEXT NOT NULL, "icon" TEXT NULL,
                      "class_id" TEXT NULL, "class_name" TEXT NULL, PRIMARY KEY(id)))");
        c->execute(R"(CREATE TABLE "schedules" ("id" TEXT NOT NULL, "class_id" TEXT NULL,
                      PRIMARY KEY(id)))");
        c->execute(R"(CREATE TABLE "key_values" ("key" TEXT NOT NULL, "value" TEXT NOT NULL))");
        c->setUserVersion(8);
    }
    auto other = SqlConnection::open(store.file(), 0);
    other->execute("BEGIN IMMEDIATE");  // readers may read, nobody else may write
    AppDatabase db(store.options());
    // readSettings only reads, but the file is at version 8 and must first be raised to 10, which
    // needs the write lock that other holds.
    EXPECT_EQ(awaitError(db.readSettings()).sqliteCode(), SQLITE_BUSY);
    other->execute("ROLLBACK");
    EXPECT_TRUE(await(db.readSettings()).empty());
    EXPECT_EQ(await(db.sql().run<int>([](SqlConnection& c) { return c.userVersion(); })), 10);
}

TEST(BadFiles, AReadOnlyFileReadsButRefusesWrites) {
    TempStore store;
    fillStore(store);
    QByteArray before = fileHash(store.file());
    {
        // A connection that may not write stands in for a file the user cannot write.
        AppDatabase db(withPragma(store, "PRAGMA query_only = 1"));
        EXPECT_EQ(await(db.readSettings())["theme"], "dark");
        DbError error = awaitError(db.savePreset(presetInsert("q", 2)));
        EXPECT_EQ(error.sqliteCode(), SQLITE_READONLY);
        EXPECT_EQ(awaitError(db.wipe()).sqliteCode(), SQLITE_READONLY);
        EXPECT_EQ(awaitError(db.markAllDirty()).sqliteCode(), SQLITE_READONLY);
        EXPECT_TRUE(await(db.preset("p")));
    }
    // Hashed after db is destroyed, so a change made while closing would be caught as well.
    EXPECT_EQ(fileHash(store.file()), before);
}

TEST(BadFiles, AReadOnlyFileByPermissions) {
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the super-user";
    TempStore store;
    fillStore(store);
    // Must follow fillStore, which needs to write. SQLite falls back to read-only access when the
    // system refuses writing, so the read works and the write gets SQLITE_READONLY.
    QFile::setPermissions(QString::fromStdString(store.file()),
                          QFileDevice::ReadOwner | QFileDevice::ReadUser);
    AppDatabase db(store.options());
    EXPECT_EQ(await(db.readSettings())["theme"], "dark");
    EXPECT_EQ(awaitError(db.writeSetting("k", "v")).sqliteCode(), SQLITE_READONLY);
}

TEST(BadFiles, AnOldReadOnlyFileIsNotHalfMigrated) {
    TempStore store;
    {
        auto c = SqlConnection::open(store.file(), 100);
        c->execute(R"(CREATE TABLE "presets" ("id" TEXT NOT NULL, PRIMARY KEY(id)))");
        c->setUserVersion(4);
    }
    QByteArray before = fileHash(store.file());
    AppDatabase db(withPragma(store, "PRAGMA query_only = 1"));
    EXPECT_EQ(awaitError(db.readSettings()).sqliteCode(), SQLITE_READONLY);
    // The user version and the table definitions both live in the database file, so one hash
    // covers a changed version and an added table.
    EXPECT_EQ(fileHash(store.file()), before);
}

TEST(BadFiles, AFullDiskFailsTheWriteAndKeepsTheRows) {
    TempStore store;
    fillStore(store);
    auto options = store.options();
    options.afterOpen = [](SqlConnection& c) {
        auto pages = readInteger(c.queryValue("PRAGMA page_count"));
        // Caps the file at its present size, so a write that needs a new page gets SQLITE_FULL.
        // The limit belongs to the connection and is not stored in the file, which is why it is
        // set in the hook.
        c.execute("PRAGMA max_page_count = " + std::to_string(pages));
    };
    {
        AppDatabase db(options);
        // 65536 bytes need at least 16 further pages at SQLite's default page size of 4096, far
        // beyond the cap.
        std::string big(64 * 1024, 'x');
        DbError error = awaitError(db.savePreset(PresetsCompanion::insert("big", "B", big, 1, 1)));
        EXPECT_EQ(error.sqliteCode(), SQLITE_FULL);
        EXPECT_NE(error.message().find("full"), std::string::npos) << error.message();
        Deliveries<std::vector<PresetRow>> presets;
        auto sub = db.watchPresets(presets.onRows());
        // ASSERT rather than EXPECT, because back() on an empty vector is undefined if no delivery
        // arrives.
        ASSERT_TRUE(presets.waitFor(1));
        EXPECT_EQ(presets.values.back().size(), 1u);
        // Small changes that fit still work afterwards.
        await(db.markAllDirty());
        // Writes the value already stored, so expectStoreIntact still finds "dark".
        await(db.writeSetting("theme", "dark"));
    }
    expectStoreIntact(store);
}

TEST(BadFiles, AMigrationOnAFullDiskLeavesTheOldVersion) {
    TempStore store;
    {
        auto c = SqlConnection::open(store.file(), 100);
        c->execute(R"(CREATE TABLE "presets" ("id" TEXT NOT NULL, PRIMARY KEY(id)))");
        c->execute(R"(CREATE TABLE "sessions" ("id" TEXT NOT NULL, PRIMARY KEY(id)))");
        c->execute(R"(CREATE TABLE "key_values" ("key" TEXT NOT NULL, "value" TEXT NOT NULL))");
        c->write(R"(INSERT INTO "key_values" VALUES ('theme', 'dark'))", {}, "key_values");
        c->setUserVersion(1);
    }
    auto options = store.options();
    options.afterOpen = [](SqlConnection& c) {
        auto pages = readInteger(c.queryValue("PRAGMA page_count"));
        // A new table needs a root page of its own, and the cap leaves no room for the file to
        // grow.
        c.execute("PRAGMA max_page_count = " + std::to_string(pages));
    };
    {
        AppDatabase db(options);
        EXPECT_EQ(awaitError(db.readSettings()).sqliteCode(), SQLITE_FULL);
    }
    auto c = SqlConnection::open(store.file(), 100);
    // Version and schema must agree: a schedules table beside version 1 would mean that part of
    // the failed upgrade was kept.
    EXPECT_EQ(c->userVersion(), 1);
    EXPECT_EQ(readText(c->queryValue("PRAGMA integrity_check")), "ok");
    EXPECT_EQ(readInteger(c->queryValue(
                  R"(SELECT count(*) FROM "sqlite_schema" WHERE "name" = 'schedules')")),
              0);
    EXPECT_EQ(readText(c->queryValue(R"(SELECT "value" FROM "key_values")")), "dark");
}

TEST(BadFiles, AFolderThatCannotBeMadeGivesAClearError) {
    TempStore store;
    QFile blocker(store.dir.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto options = store.options();
    // The parent of "inner" is an ordinary file, so the folder cannot be created whatever the
    // user's rights, and no skip for the super-user is needed.
    options.supportFolder = store.dir.path() + "/blocker/inner";
    AppDatabase db(options);
    DbError error = awaitError(db.readSettings());
    EXPECT_EQ(error.sqliteCode(), SQLITE_CANTOPEN);
    EXPECT_NE(error.message().find("larkspen.sqlite"), std::string::npos) << error.message();
}

}  // namespace
}  // namespace quill::data
