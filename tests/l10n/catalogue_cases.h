#pragma once

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>

// The table rows shared by the tests of one language's catalogue: a text and what it
// must read, and two texts that must (or must not) read the same.
namespace quill::l10n::catalogue_test {

// One text of a catalogue, made from its accessor.
using Text = std::function<QString(const AppLocalizations&)>;

// A text and exactly what it must read.
struct TextCase {
    const char* what;
    Text make;
    QString expected;
};

// Two texts of one catalogue and whether they must read the same.
struct SameCase {
    const char* what;
    Text key;
    Text other;
    bool same;  // false: the two keys must read differently
};

// Checks that the catalogue reads the case's text exactly as expected.
inline void expectText(const AppLocalizations& catalogue, const TextCase& c) {
    EXPECT_EQ(c.make(catalogue), c.expected) << c.what;
}

// Checks that the case's first text is not empty and reads the same as the other
// (or differently, when `same` is false).
inline void expectShared(const AppLocalizations& catalogue, const SameCase& c) {
    const QString a = c.key(catalogue);
    EXPECT_FALSE(a.isEmpty()) << c.what;
    EXPECT_EQ(a == c.other(catalogue), c.same) << c.what << ": " << a.toStdString();
}

}  // namespace quill::l10n::catalogue_test
