/*
 * Turns the generated text arrays into shared, immutable catalogues and hands them out by locale
 * name. A request goes through catalogueData, which takes the lock and lets the cache helper find
 * or build the entry. Plain languages are parsed from their raw arrays, while the pseudo-locale is
 * made from the cached English entry. Texts and messages are then read by position, so both lists
 * must keep the generator's order.
 */
#include "l10n/catalogue_data.h"

#include "l10n/pseudo_locale.h"

#include <QtGlobal>

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace quill::l10n {

CatalogueData::CatalogueData(QString localeName, std::vector<QString> texts,
                             std::vector<Message> messages)
    : m_localeName(std::move(localeName)),
      m_texts(std::move(texts)),
      m_messages(std::move(messages)) {}

std::shared_ptr<const CatalogueData> CatalogueData::fromRaw(const RawCatalogue& raw) {
    std::vector<QString> texts;
    // The arrays carry no length: the null entry ends each loop, and an array without one would be
    // read past its end.
    for (const char16_t* const* g = raw.getters; *g; ++g) {
        texts.push_back(QString::fromUtf16(*g));
    }
    std::vector<Message> messages;
    for (const char16_t* const* m = raw.methods; *m; ++m) {
        // Parameters never number more than a handful; the generator has checked
        // every index, so any count above them parses.
        std::optional<Message> parsed = parseMessage(QStringView(*m), 64);
        Q_ASSERT(parsed);
        // An unparsed message still takes its place in the list, since leaving it out would shift
        // the index of every later method.
        messages.push_back(parsed ? std::move(*parsed) : Message{});
    }
    return std::make_shared<const CatalogueData>(QString::fromLatin1(raw.localeName),
                                                 std::move(texts), std::move(messages));
}

std::shared_ptr<const CatalogueData> CatalogueData::pseudo() const {
    std::vector<QString> texts;
    texts.reserve(m_texts.size());
    for (const QString& t : m_texts) texts.push_back(pseudoText(t));
    std::vector<Message> messages;
    messages.reserve(m_messages.size());
    for (const Message& m : m_messages) messages.push_back(pseudoMessage(m));
    return std::make_shared<const CatalogueData>(QStringLiteral("en_XA"), std::move(texts),
                                                 std::move(messages));
}

QString CatalogueData::text(std::size_t index) const {
    return index < m_texts.size() ? m_texts[index] : QString();
}

QString CatalogueData::format(std::size_t index, std::initializer_list<MessageArg> args) const {
    if (index >= m_messages.size()) return {};
    return formatMessage(m_messages[index], std::span<const MessageArg>(args.begin(), args.size()),
                         m_localeName);
}

namespace {

using Cache = std::map<std::string, std::shared_ptr<const CatalogueData>, std::less<>>;

// Reads a catalogue into the cache; the caller holds the cache's lock.
std::shared_ptr<const CatalogueData> cached(Cache& cache, std::string_view localeName) {
    // Calls itself for "en" when asked for "en_XA", so one request can fill two entries. The
    // recursion stays below catalogueData because its mutex is not recursive and locking again
    // would deadlock.
    if (auto it = cache.find(localeName); it != cache.end()) return it->second;
    std::shared_ptr<const CatalogueData> made;
    if (localeName == "en_XA") {
        if (auto english = cached(cache, "en")) made = english->pseudo();
    } else {
        for (const RawCatalogue& raw : rawCatalogues()) {
            if (std::string_view(raw.localeName) == localeName) made = CatalogueData::fromRaw(raw);
        }
    }
    // Only found catalogues are stored; an unknown name gives null and is searched for again next
    // time.
    if (made) cache.emplace(std::string(localeName), made);
    return made;
}

}  // namespace

std::shared_ptr<const CatalogueData> catalogueData(std::string_view localeName) {
    static std::mutex mutex;
    static Cache cache;
    const std::lock_guard lock(mutex);
    return cached(cache, localeName);
}

bool hasCatalogue(std::string_view localeName) {
    // The pseudo-locale has no raw entry of its own, so it exists exactly when English does.
    if (localeName == "en_XA") return hasCatalogue("en");
    for (const RawCatalogue& raw : rawCatalogues()) {
        if (std::string_view(raw.localeName) == localeName) return true;
    }
    return false;
}

}  // namespace quill::l10n
