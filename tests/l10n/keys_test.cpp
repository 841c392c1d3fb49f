// Checks the generated interface against the list of every key it must have.

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <map>
#include <set>
#include <string>

namespace quill::l10n {
namespace {

struct ExpectedKey {
    std::string kind;  // "getter" or "method"
    std::string file;  // the English file that is to hold it
};

const QString kTexts = QStringLiteral(QUILL_SOURCE_DIR "/src/l10n/texts/en/");

std::map<std::string, ExpectedKey> expectedKeys() {
    std::map<std::string, ExpectedKey> out;
    QFile f(QStringLiteral(QUILL_SOURCE_DIR "/tests/l10n/expected_keys.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
        EXPECT_EQ(parts.size(), 3) << line.toStdString();
        if (parts.size() != 3) continue;
        out[parts[0].toStdString()] = {parts[1].toStdString(), parts[2].toStdString()};
    }
    return out;
}

bool fileWritten(const std::string& file) {
    return QFile::exists(kTexts + QString::fromStdString(file) + QStringLiteral(".json"));
}

// The key whose text a repeating key takes, from the English file of repeats.
std::map<std::string, std::string> repeats() {
    QFile f(kTexts + QStringLiteral("repeated.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::map<std::string, std::string> out;
    const QJsonObject all = QJsonDocument::fromJson(f.readAll()).object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        out[it.key().toStdString()] =
            it.value().toObject().value(u"sameAs").toString().toStdString();
    }
    return out;
}

TEST(Keys, TheListHoldsEveryKeyOfTheInterface) {
    const auto expected = expectedKeys();
    std::size_t methods = 0;
    for (const auto& [key, e] : expected) methods += e.kind == "method" ? 1 : 0;
    EXPECT_EQ(expected.size(), 1722u);
    EXPECT_EQ(methods, 386u);
}

TEST(Keys, EveryGeneratedKeyIsInTheListWithItsKind) {
    const auto expected = expectedKeys();
    for (const char* key : AppLocalizations::getterKeys()) {
        const auto it = expected.find(key);
        ASSERT_NE(it, expected.end()) << key;
        EXPECT_EQ(it->second.kind, "getter") << key;
    }
    for (const char* key : AppLocalizations::methodKeys()) {
        const auto it = expected.find(key);
        ASSERT_NE(it, expected.end()) << key;
        EXPECT_EQ(it->second.kind, "method") << key;
    }
}

// A key may be missing only while the file that is to hold it (or, for a key that
// repeats another, the file of that other key) is not written yet.
TEST(Keys, EveryKeyOfTheListExistsOnceItsFileIsWritten) {
    const auto expected = expectedKeys();
    const auto repeated = repeats();
    std::set<std::string> present(AppLocalizations::getterKeys().begin(),
                                  AppLocalizations::getterKeys().end());
    present.insert(AppLocalizations::methodKeys().begin(), AppLocalizations::methodKeys().end());
    std::size_t pending = 0;
    for (const auto& [key, e] : expected) {
        if (present.count(key)) continue;
        bool waiting = !fileWritten(e.file);
        if (const auto r = repeated.find(key); r != repeated.end()) {
            const auto target = expected.find(r->second);
            ASSERT_NE(target, expected.end()) << key << " repeats an unknown key";
            waiting = !fileWritten(target->second.file);
        }
        EXPECT_TRUE(waiting) << key << " is missing, though " << e.file << ".json is written";
        ++pending;
    }
    EXPECT_EQ(pending, kPendingKeyCount);
    if (pending == 0) {
        EXPECT_EQ(kKeyCount, 1722u);
        EXPECT_EQ(kGetterCount, 1336u);
        EXPECT_EQ(kMethodCount, 386u);
    }
}

}  // namespace
}  // namespace quill::l10n
