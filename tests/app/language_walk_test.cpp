// A change of language reaches every page the program keeps: the tabs behind the
// current one, the pages under a pushed one and the shell around them, narrow and
// wide. No kept page goes on showing a text of the language it was built in.

#include "app/walk_fixture.h"
#include "features/screen_checks.h"

#include "l10n/l10n.h"
#include "state/settings_notifier.h"
#include "ui/label.h"

#include <QSet>

#include <gtest/gtest.h>

namespace quill::app {
namespace {

struct Window {
    const char* name;
    int width;
};

class LanguageWalk : public WalkFixture, public ::testing::WithParamInterface<Window> {
protected:
    void SetUp() override {
        startApp(true);
        app->resize(GetParam().width, 820);
        featuretest::settle();
    }
};

TEST_P(LanguageWalk, NoKeptPageKeepsTheOldLanguage) {
    const auto en = container().read(l10n::textsProvider);
    const QSet<QString> stale =
        featuretest::englishOnly(*en, *l10n::lookupAppLocalizations({QStringLiteral("yo"), {}}));
    const auto englishShown = [&] {
        int count = 0;
        for (const QString& text : featuretest::everyShownText(app.get()))
            count += stale.contains(text) ? 1 : 0;
        return count;
    };
    const QString tabs[] = {QStringLiteral("/focus"), QStringLiteral("/plan"),
                            QStringLiteral("/insights"), QStringLiteral("/you")};
    for (const QString& tab : tabs) {
        app->router().go(tab);
        spin([&] { return path() == tab; });
        featuretest::settle();
        EXPECT_GT(englishShown(), 0) << tab.toStdString() << " shows the catalogue's texts";
    }
    // A page under a pushed one, on the tab where the language is changed.
    app->router().push(QStringLiteral("/settings/language"));
    featuretest::settle();
    act(featuretest::changeLanguage(container(), "yo"));
    featuretest::settle();
    const auto yo = container().read(l10n::textsProvider);
    ASSERT_EQ(yo->localeName(), QStringLiteral("yo"));

    const auto check = [&](const QString& where) {
        for (const QString& text : featuretest::everyShownText(app.get()))
            EXPECT_FALSE(stale.contains(text)) << where.toStdString() << ": " << text.toStdString();
    };
    check(QStringLiteral("/settings/language"));
    app->router().pop();
    featuretest::settle();
    check(QStringLiteral("/you"));
    for (const QString& tab : tabs) {
        app->router().go(tab);
        spin([&] { return path() == tab; });
        featuretest::settle();
        check(tab);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, LanguageWalk,
                         ::testing::Values(Window{"narrow", 460}, Window{"wide", 1240}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quill::app
