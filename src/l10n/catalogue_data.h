#pragma once

#include "l10n/message.h"

#include <QString>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace quill::l10n {

// The texts of one language as the generator writes them: a getter's text per
// getter index, and per method index its message with parameters named by their
// position. Both arrays end with a null entry.
struct RawCatalogue {
    const char* localeName;
    const char16_t* const* getters;
    const char16_t* const* methods;
};

// Every catalogue written from the texts, English first ("en_XA" is never among
// them: it is derived). Generated.
std::span<const RawCatalogue> rawCatalogues();

// The shared, immutable texts of one catalogue, read by AppLocalizations. Any
// thread may read it.
class CatalogueData {
public:
    CatalogueData(QString localeName, std::vector<QString> texts, std::vector<Message> messages);

    // Reads a generated catalogue; a message that does not parse is a bug of the
    // generator and asserts (and reads as an empty message otherwise).
    static std::shared_ptr<const CatalogueData> fromRaw(const RawCatalogue& raw);

    // The pseudo-English catalogue "en_XA" derived from this (English) one.
    std::shared_ptr<const CatalogueData> pseudo() const;

    const QString& localeName() const { return m_localeName; }
    // The text of getter `index`; empty past the end.
    QString text(std::size_t index) const;
    // The text of method `index` built from its arguments; empty past the end.
    QString format(std::size_t index, std::initializer_list<MessageArg> args) const;

private:
    QString m_localeName;
    std::vector<QString> m_texts;
    std::vector<Message> m_messages;
};

// The catalogue data of a locale name ("en", "en_XA", "ha", ...), read once and
// then shared; null when no catalogue of that name exists. Any thread.
std::shared_ptr<const CatalogueData> catalogueData(std::string_view localeName);

// Whether catalogueData(localeName) would give a catalogue, without reading it: the
// languages offered are listed without parsing the texts of each. Any thread.
bool hasCatalogue(std::string_view localeName);

}  // namespace quill::l10n
