/*
 * Reads start links and finds the stored preset that best fits a name. The link readers check
 * scheme and host first; then the number of path segments decides whether a link can carry an id
 * (one) or a name (none), so one link never gives both. For matching, the asked name and each
 * candidate's name pass through the same word splitter, are scored against each other, and the
 * best score wins. Nothing is kept between calls except a constant list of stop words.
 */
#include "surfaces/start_links.h"

#include <QUrlQuery>

#include <algorithm>

namespace quill::surfaces {

namespace {

bool isStartLink(const QUrl& link) {
    return link.isValid() && link.scheme() == QLatin1String("quillmere") &&
           link.host() == QLatin1String("start");
}

// The path is decoded before it is split, so an encoded slash also separates: "/a%2Fb" gives two
// segments and is no preset id. Empty parts are skipped, so "/abc/" still gives one.
QStringList pathSegments(const QUrl& link) {
    return link.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool isWordChar(char32_t c) {
    return QChar::isLetter(c) || QChar::isDigit(c);
}

// A combining mark (a tone mark or accent written after its letter, as Yoruba
// names often are) belongs to the word it follows rather than splitting it.
bool isMark(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

}  // namespace

std::optional<std::string> presetOfStartLink(const QUrl& link) {
    if (!isStartLink(link)) return std::nullopt;
    const QStringList segments = pathSegments(link);
    if (segments.size() != 1) return std::nullopt;
    return segments.front().toStdString();
}

std::optional<QString> nameOfStartLink(const QUrl& link) {
    if (!isStartLink(link) || !pathSegments(link).isEmpty()) return std::nullopt;
    const QUrlQuery query(link);
    if (!query.hasQueryItem(QStringLiteral("name"))) return std::nullopt;
    const QString name = query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded).trimmed();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

QStringList nameWords(const QString& text) {
    static const QStringList stopWords = {"the",     "my",     "a",     "an",
                                          "session", "preset", "timer", "please"};
    QStringList words;
    QString word;
    auto flush = [&] {
        if (!word.isEmpty() && !stopWords.contains(word)) words.push_back(word);
        word.clear();
    };
    // Walking code points rather than UTF-16 units keeps a letter outside the basic plane in one
    // piece. Lower-casing comes first because the stop words are compared in lower case.
    for (char32_t c : text.toLower().toUcs4()) {
        // A mark with no word before it acts as a separator.
        if (isWordChar(c) || (isMark(c) && !word.isEmpty())) {
            word += QString::fromUcs4(&c, 1);
        } else {
            flush();
        }
    }
    // The last word has no separator after it, so it is added here.
    flush();
    return words;
}

double nameScore(const QStringList& asked, const QString& presetName) {
    const QStringList words = nameWords(presetName);
    if (words.isEmpty() || asked.isEmpty()) return 0;
    const QString phrase = asked.join(QLatin1Char(' '));
    const QString own = words.join(QLatin1Char(' '));
    if (own == phrase) return 3;
    // The spaces at both ends make the search match whole words only: " art " is not found in "
    // start ".
    const QString paddedOwn = " " + own + " ";
    const QString paddedPhrase = " " + phrase + " ";
    if (paddedOwn.contains(paddedPhrase) || paddedPhrase.contains(paddedOwn)) return 2;
    const auto shared = std::count_if(asked.begin(), asked.end(),
                                      [&](const QString& w) { return words.contains(w); });
    // Dividing by the longer list keeps extra words on either side from being ignored. "deep work
    // morning" against "deep work evening" shares 2 of 3 and scores about 1.67, while 1 of 3
    // scores 0. The same words in another order share everything and reach 2.
    const double share =
        static_cast<double>(shared) / static_cast<double>(std::max(asked.size(), words.size()));
    return share >= 0.5 ? 1 + share : 0;
}

std::optional<state::StoredPreset> presetNamed(const QString& name,
                                               const std::vector<state::StoredPreset>& presets) {
    const QStringList asked = nameWords(name);
    if (asked.isEmpty()) return std::nullopt;
    const state::StoredPreset* best = nullptr;
    double bestScore = 0;
    for (const auto& preset : presets) {
        if (!preset.timeline()) continue;
        const double score = nameScore(asked, QString::fromStdString(preset.name()));
        if (score <= 0) continue;
        // A full tie in score and update time fails both tests, so the earlier preset stays.
        if (!best || score > bestScore ||
            (score == bestScore && preset.updatedAt() > best->updatedAt())) {
            best = &preset;
            bestScore = score;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

}  // namespace quill::surfaces
