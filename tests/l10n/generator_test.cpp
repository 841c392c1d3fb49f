// Runs the catalogue generator on small sets of texts and checks what it refuses.

#include "support/hang_guard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>
#include <string>

namespace {

using Files = std::map<std::string, std::string>;  // path under the texts folder -> content

// Writes small text catalogues into a temporary folder, runs the Python generator on them as a
// separate process, and judges it by its exit code, its error output and the data file it writes.
// The helper below does the running for each test and hands back one result, so a test states just
// its input files, an optional key list and what it expects. Two tests cover accepted input, a
// table of cases covers refusals, and the last test covers the key list together with the stricter
// mode. No state passes from one run to the next.
struct GeneratorRun {
    // Ends as -1 when the process did not exit normally, so a crash matches neither 0, the success
    // the tests expect, nor 1, the refusal.
    int exitCode = -1;
    QString errors;
    QString data;  // the generated texts, on success
};

// Lays out the files, builds the command line, waits, then copies the results into strings,
// because the temporary folder is deleted on return. An empty expected leaves the option out
// altogether instead of passing an empty list. The checks are EXPECT and not ASSERT because a
// fatal assertion returns without a value, which does not compile in a function that returns one.
GeneratorRun runGenerator(const Files& files, const std::string& expected = {},
                          bool requireAll = false) {
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const QString texts = dir.filePath(QStringLiteral("texts"));
    for (const auto& [path, content] : files) {
        // A path such as en/a.json becomes texts/en/a.json in the temporary folder, so the first
        // part of a map key is the locale's folder.
        const QString full = texts + u'/' + QString::fromStdString(path);
        // Opening a file for writing does not create its folders. mkpath also succeeds when the
        // folder is already there, as for en/b.json after en/a.json.
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Without the Text flag the bytes reach the generator unchanged, with no newline
        // translation. The file closes at the end of the loop body, which flushes it before the
        // process starts.
        f.write(content.data(), static_cast<qint64>(content.size()));
    }
    // QUILL_SOURCE_DIR must expand to a string literal, since it is joined to the script's path at
    // compile time.
    QStringList args{QStringLiteral(QUILL_SOURCE_DIR "/tools/l10n_gen.py"),
                     QStringLiteral("--texts"), texts, QStringLiteral("--out"),
                     dir.filePath(QStringLiteral("out"))};
    if (!expected.empty()) {
        // The file object lives in this inner block so that it is closed, and its buffer written
        // out, before the generator reads the list.
        QFile f(dir.filePath(QStringLiteral("keys.txt")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(expected.data(), static_cast<qint64>(expected.size()));
        args << QStringLiteral("--expected") << f.fileName();
    }
    if (requireAll) args << QStringLiteral("--require-all");
    QProcess p;
    // The arguments go over as a list with no shell between, so paths with spaces need no quoting.
    p.start(QStandardPaths::findExecutable(QStringLiteral("python3")), args);
    // Returns false on a timeout, so a generator that hangs fails the test instead of blocking the
    // whole run.
    EXPECT_TRUE(p.waitForFinished(quill::testsupport::kHangMs));
    GeneratorRun r;
    // The exit code means nothing after a crash, so it is replaced by -1 here.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.errors = QString::fromUtf8(p.readAllStandardError());
    // The output is examined after a success alone; for a refusal the data string stays empty.
    if (r.exitCode == 0) {
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out/l10n/app_localizations.h"))));
        QFile data(dir.filePath(QStringLiteral("out/l10n/app_localizations_data.cpp")));
        EXPECT_TRUE(data.open(QIODevice::ReadOnly));
        r.data = QString::fromUtf8(data.readAll());
    }
    return r;
}

// An English catalogue with the three shapes of entry: a plain text, a plural over an int, and a
// select over a text parameter next to a second parameter. Several cases pair it with a
// translation that breaks one of these shapes, so changing its keys, parameters or forms changes
// what those cases test.
const std::string kEnglish = R"({
  "a": "Alpha",
  "b": {"params": [["count", "int"]], "text": "{count, plural, one{1 cue} other{{count} cues}}"},
  "c": {"params": [["name", "text"], ["kind", "text"]], "text": "{name}: {kind, select, class{Class} other{Group}}"}
})";

// A repeat is resolved inside the translation, so it gives "Alfa" and not the English "Alpha". The
// Igbo file leaves out d, which is accepted because English marks d as a repeat of a. It does give
// e, and that choice of b wins over the English a, hence "Bieta" in fourth place.
TEST(Generator, ARepeatingKeyRepeatsTheSameKeyInATranslation) {
    const GeneratorRun r = runGenerator({
        {"en/a.json", R"({"a": "Alpha", "b": "Beta", "d": {"sameAs": "a"}, "e": {"sameAs": "a"}})"},
        {"ig/a.json", R"({"a": "Alfa", "b": "Bieta", "e": {"sameAs": "b"}})"},
    });
    // Fatal, because after a failed run the data is empty and the comparison below would only add
    // noise.
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    // Getters in key order: a, b, d (as in English: a), e (its own choice: b).
    EXPECT_TRUE(r.data.contains(
        QStringLiteral("u\"Alfa\",\n    u\"Bieta\",\n    u\"Alfa\",\n    u\"Bieta\",")))
        << r.data.toStdString();
}

TEST(Generator, AcceptsWellFormedTextsAndTranslations) {
    // Each entry shows a freedom that must stay allowed. English is split over two files while
    // Yoruba uses one, so keys are matched by name and not by file. Yoruba calls the parameter of
    // b "n" where English says "count", with the same type. It also puts kind before name in c.
    // The quoted braces in e are literal characters, so that text needs no parameters.
    const GeneratorRun r = runGenerator({
        {"en/main.json", kEnglish},
        {"en/more.json", R"({"d": {"sameAs": "a"}, "e": "It's '{'literal'}'"})"},
        {"yo/main.json", R"({
          "a": "Alfa",
          "b": {"params": [["n", "int"]], "text": "{n, plural, one{Àmì 1} other{Àmì {n}}}"},
          "c": {"params": [["name", "text"], ["kind", "text"]], "text": "{kind, select, class{K} other{G}} {name}"},
          "d": {"sameAs": "a"}, "e": "x"})"},
    });
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
}

struct RefusalCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    Files files;
    // Converted to a std::string for the helper, so it must not be null.
    const char* expected;  // the list of keys, or empty
    const char* message;   // part of the error message
};

class GeneratorRefuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(GeneratorRefuses, WithAMessageNamingFileAndKey) {
    const RefusalCase& c = GetParam();
    const GeneratorRun r = runGenerator(c.files, c.expected);
    // Exactly 1 is required, so a crash, reported as -1, does not count as a refusal.
    EXPECT_EQ(r.exitCode, 1) << r.errors.toStdString();
    // Python also exits with 1 on an uncaught exception, so the message is what shows that the
    // intended check refused the input.
    EXPECT_TRUE(r.errors.contains(QString::fromUtf8(c.message))) << r.errors.toStdString();
}

// A line of the key list holds a key, its kind and the name of its file without the extension: "c
// getter b" expects getter c in b.json. In the last case a.json and b.json both exist, so c counts
// as missing. In KeyOutsideTheList b.json does not exist, and the message looked for concerns the
// extra key q. Cases that need no list pass an empty string. The lambda at the end names each test
// after its case.
INSTANTIATE_TEST_SUITE_P(
    Faults, GeneratorRefuses,
    testing::Values(
        RefusalCase{"KeyInTwoFiles",
                    {{"en/a.json", R"({"x": "1"})"}, {"en/b.json", R"({"x": "2"})"}},
                    "",
                    "b.json: key 'x' is already defined in"},
        RefusalCase{"KeyTwiceInAFile",
                    {{"en/a.json", R"({"x": "1", "x": "2"})"}},
                    "",
                    "a.json: key 'x' is defined twice in the file"},
        RefusalCase{"NotJson", {{"en/a.json", R"({"x": )"}}, "", "a.json: not valid JSON"},
        RefusalCase{
            "TranslationLacksAKey",
            {{"en/a.json", kEnglish},
             {"ha/a.json",
              R"({"a": "A", "c": {"params": [["name", "text"], ["kind", "text"]], "text": "{name}{kind, select, class{K} other{G}}"}})"}},
            "",
            "key 'b' is missing"},
        RefusalCase{"TranslationAddsAKey",
                    {{"en/a.json", R"({"a": "A"})"}, {"ig/a.json", R"({"a": "A", "z": "Z"})"}},
                    "",
                    "a.json: key 'z' is not an English key"},
        RefusalCase{"TranslationChangesAParameterType",
                    {{"en/a.json", R"({"a": {"params": [["n", "int"]], "text": "{n}"}})"},
                     {"pcm/a.json", R"({"a": {"params": [["n", "text"]], "text": "{n}"}})"}},
                    "",
                    "key 'a' differs from English in its parameters"},
        RefusalCase{"TranslationDropsAParameter",
                    {{"en/a.json",
                      R"({"a": {"params": [["x", "text"], ["y", "text"]], "text": "{x} {y}"}})"},
                     {"pcm/a.json",
                      R"({"a": {"params": [["x", "text"], ["y", "text"]], "text": "{x} {x}"}})"}},
                    "",
                    "pcm/a.json: key 'a': parameter 'y' is not used"},
        RefusalCase{
            "TranslationAddsAPluralForm",
            {{"en/a.json", kEnglish},
             {"yo/a.json",
              R"({"a": "A", "b": {"params": [["count", "int"]], "text": "{count, plural, one{1} two{2} other{{count}}}"},
                       "c": {"params": [["name", "text"], ["kind", "text"]], "text": "{name}{kind, select, class{K} other{G}}"}})"}},
            "",
            "yo/a.json: key 'b' differs from English in its plural or select forms"},
        RefusalCase{
            "TranslationChangesSelectCases",
            {{"en/a.json", kEnglish},
             {"yo/a.json",
              R"({"a": "A", "b": {"params": [["count", "int"]], "text": "{count, plural, one{1} other{{count}}}"},
                       "c": {"params": [["name", "text"], ["kind", "text"]], "text": "{name}{kind, select, team{K} other{G}}"}})"}},
            "",
            "key 'c' differs from English in its plural or select forms"},
        RefusalCase{"TranslationTurnsAMethodIntoAText",
                    {{"en/a.json", R"({"a": {"params": [["n", "int"]], "text": "{n}"}})"},
                     {"ha/a.json", R"({"a": "A"})"}},
                    "",
                    "key 'a' differs from English"},
        RefusalCase{"UnclosedPlaceholder",
                    {{"en/a.json", R"({"a": {"params": [["n", "int"]], "text": "{n"}})"}},
                    "",
                    "a.json: key 'a': malformed message"},
        RefusalCase{"SelectWithoutOther",
                    {{"en/a.json",
                      R"({"a": {"params": [["k", "text"]], "text": "{k, select, class{C}}"}})"}},
                    "",
                    "The 'other' case must be specified"},
        RefusalCase{
            "PluralWithAnUnknownForm",
            {{"en/a.json",
              R"({"a": {"params": [["n", "int"]], "text": "{n, plural, lots{x} other{y}}"}})"}},
            "",
            "unknown plural form 'lots'"},
        RefusalCase{"PluralOfAText",
                    {{"en/a.json",
                      R"({"a": {"params": [["n", "text"]], "text": "{n, plural, other{y}}"}})"}},
                    "",
                    "plural of 'n', which is not an int"},
        RefusalCase{"BraceInAText",
                    {{"en/a.json", R"({"a": "Hello {name}"})"}},
                    "",
                    "key 'a': a text without parameters holds a placeholder"},
        RefusalCase{"UnknownParameter",
                    {{"en/a.json", R"({"a": {"params": [["n", "int"]], "text": "{n} {m}"}})"}},
                    "",
                    "unknown parameter 'm'"},
        RefusalCase{
            "UnusedParameter",
            {{"en/a.json", R"({"a": {"params": [["n", "int"], ["m", "text"]], "text": "{n}"}})"}},
            "",
            "parameter 'm' is not used"},
        RefusalCase{"BadParameterType",
                    {{"en/a.json", R"({"a": {"params": [["n", "number"]], "text": "{n}"}})"}},
                    "",
                    "each parameter is"},
        RefusalCase{"RepeatOfAMissingKey",
                    {{"en/a.json", R"({"a": {"sameAs": "zz"}})"}},
                    "",
                    "key 'a' repeats 'zz', which no file defines"},
        RefusalCase{"RepeatInACircle",
                    {{"en/a.json", R"({"a": {"sameAs": "b"}, "b": {"sameAs": "a"}})"}},
                    "",
                    "repeats itself"},
        RefusalCase{"UnknownLocale",
                    {{"en/a.json", R"({"a": "A"})"}, {"fr/a.json", R"({"a": "A"})"}},
                    "",
                    "not a catalogue locale"},
        RefusalCase{"WrittenPseudoLocale",
                    {{"en/a.json", R"({"a": "A"})"}, {"en_XA/a.json", R"({"a": "A"})"}},
                    "",
                    "derived from English"},
        RefusalCase{"KeyOutsideTheList",
                    {{"en/a.json", R"({"a": "A", "q": "Q"})"}},
                    "a getter a\nb getter b\n",
                    "a.json: key 'q' is not a key of the interface"},
        RefusalCase{"KeyOfTheWrongKind",
                    {{"en/a.json", R"({"a": {"params": [["n", "int"]], "text": "{n}"}})"}},
                    "a getter a\n",
                    "key 'a' must be a getter"},
        // Once every file of the list exists, each key of the list must exist.
        RefusalCase{"MissingKeyOnceAllFilesExist",
                    {{"en/a.json", R"({"a": "A"})"}, {"en/b.json", R"({"b": "B"})"}},
                    "a getter a\nb getter b\nc getter b\n",
                    "b.json: key 'c' is missing"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// With just a.json present, b is absent and r repeats it, yet the run succeeds because the list
// places b in the unwritten b.json. The same files fail with the stricter flag.
TEST(Generator, AllowsMissingKeysOnlyWhileTheirFilesAreNotWritten) {
    const std::string list = "a getter a\nb getter b\nr getter a\n";
    // b.json is not written yet: its key, and the repeat of it, may wait.
    EXPECT_EQ(runGenerator({{"en/a.json", R"({"a": "A", "r": {"sameAs": "b"}})"}}, list).exitCode,
              0);
    // Unless every key is required.
    EXPECT_EQ(
        runGenerator({{"en/a.json", R"({"a": "A", "r": {"sameAs": "b"}})"}}, list, true).exitCode,
        1);
    // Adding b.json gives b a text and r something to repeat, so the strict run passes. This shows
    // that the failure above came from the missing key and not from the flag itself.
    EXPECT_EQ(runGenerator({{"en/a.json", R"({"a": "A", "r": {"sameAs": "b"}})"},
                            {"en/b.json", R"({"b": "B"})"}},
                           list, true)
                  .exitCode,
              0);
}

}  // namespace
