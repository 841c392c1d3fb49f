/*
 * Builds a parent chain of QObjects and checks that a catalogue lookup climbs from an object
 * through its parents to the nearest installed scope, itself included. Where no scope is found, or
 * the object is null, the lookup throws std::logic_error instead of falling back.
 */
#include "l10n/l10n_scope.h"

#include "l10n/l10n.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quill::l10n {
namespace {

TEST(L10nScope, GivesTheCatalogueOfTheNearestRoot) {
    QObject root;
    QObject screen(&root);
    QObject control(&screen);
    QObject outside;
    const auto en = lookupAppLocalizations({QStringLiteral("en"), {}});
    const auto xa = lookupAppLocalizations({QStringLiteral("en"), QStringLiteral("XA")});

    L10nScope::install(&root, en);
    EXPECT_EQ(L10nScope::of(&control), en);
    EXPECT_EQ(l10n(&root), en);
    // A change of language replaces the catalogue in place.
    L10nScope::install(&root, xa);
    // The control had no install of its own, so it sees the new catalogue through root.
    EXPECT_EQ(l10n(&control), xa);
    EXPECT_EQ(root.findChildren<L10nScope*>().size(), 1);
    // A nested scope wins below it.
    L10nScope::install(&screen, en);
    EXPECT_EQ(l10n(&control), en);
    EXPECT_EQ(l10n(&root), xa);

    EXPECT_THROW(l10n(&outside), std::logic_error);
    EXPECT_THROW(l10n(nullptr), std::logic_error);
}

}  // namespace
}  // namespace quill::l10n
