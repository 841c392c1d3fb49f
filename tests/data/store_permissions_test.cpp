#include "data/db.h"

#include "db_test_support.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

// The store's folder and file are the user's alone, whether the store is new or
// was made by an earlier version with looser permissions.
namespace quill::data {
namespace {

using namespace quill::data::testing;

mode_t modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

struct PermissionCase {
    const char* name;
    std::optional<mode_t> folderBefore;  // none: the folder does not exist yet
    std::optional<mode_t> fileBefore;    // none: no file yet
    mode_t folderAfter;
    mode_t fileAfter;
};

class StorePermissions : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(StorePermissions, FolderAndFileAreTheUsersAlone) {
    const auto& c = GetParam();
    QTemporaryDir root;
    const QString folder = root.path() + "/support";
    const QString file = folder + "/larkspen.sqlite";
    if (c.fileBefore) {
        {
            AppDatabase made(AppDatabase::Options{.supportFolder = folder});
            await(made.writeSetting("theme", "dark"));
        }
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), *c.fileBefore), 0);
    }
    if (c.folderBefore) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), *c.folderBefore), 0);
    }
    {
        AppDatabase db(AppDatabase::Options{.supportFolder = folder});
        EXPECT_FALSE(await(db.readSettings()).empty());
    }
    EXPECT_EQ(modeOf(folder), c.folderAfter);
    EXPECT_EQ(modeOf(file), c.fileAfter);
}

INSTANTIATE_TEST_SUITE_P(Store, StorePermissions,
                         ::testing::Values(PermissionCase{"New", std::nullopt, std::nullopt, 0700,
                                                          0600},
                                           PermissionCase{"OpenToOthers", 0755, 0644, 0700, 0600},
                                           PermissionCase{"WritableByAll", 0777, 0666, 0700, 0600},
                                           // What the user denied themselves stays denied.
                                           PermissionCase{"ReadOnlyFile", 0755, 0444, 0700, 0400}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quill::data
