// A change of language reaches every page the program keeps: the tabs behind the
// current one, the pages under a pushed one and the shell around them, narrow and
// wide. No kept page goes on showing a text of the language it was built in, not
// even while it is hidden: it is in the new language the moment it is seen again.

#include "app/walk_fixture.h"
#include "features/screen_checks.h"

#include "cloud/share.h"
#include "data/db.h"
#include "engine/templates.h"
#include "l10n/l10n.h"
#include "platform/router_view.h"
#include "state/settings_notifier.h"
#include "ui/label.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>

#include <gtest/gtest.h>

namespace quill::app {
namespace {

struct Walk {
    const char* name;
    int width;
    // Pages opened on top of each other over the last tab, the language screen last
    // (the router keeps at most 16 above the shell). "{session}" stands for the
    // session that `sessions` ends.
    std::vector<const char*> pages;
    // A stored preset "p1" with a session of it ended and another one running.
    bool sessions = false;
};

const std::vector<const char*> kSettingsPages = {
    "/settings/account",    "/settings/sound",    "/settings/theme",      "/settings/privacy",
    "/settings/about",      "/settings/prayer",   "/settings/auto-start", "/settings/reach",
    "/settings/block-apps", "/settings/calendar", "/settings/task-lock",  "/settings/task-apps",
    "/settings/bubble",     "/settings/profile",  "/settings/language"};
const std::vector<const char*> kAreaPages = {"/techniques",
                                             "/template/pomodoro",
                                             "/exams",
                                             "/exams/topics",
                                             "/exams/plan",
                                             "/tasks/backlog",
                                             "/history/focus",
                                             "/fit",
                                             "/rooms",
                                             "/directory",
                                             "/following",
                                             "/signin",
                                             "/groups",
                                             "/setup-checklist",
                                             "/settings/language"};

// The pages that links open: a shared preset and a shared session (both read from
// the link itself), a room, a group's invitation, a group, a published preset and a
// maker, as a person reaches them without an account.
const std::string kSharedPreset =
    "/p/" + cloud::encodeShare(Json::parse(R"({"format":"seq/1","name":"Essay drafts","sequence":[)"
                                           R"({"kind":"focus","duration":"PT25M"}]})"))
                .toStdString();
const std::string kSharedSession = [] {
    const QString link = cloud::togetherLink(
        Json::parse(R"({"format":"seq/1","sequence":[{"kind":"focus","duration":"PT25M"}]})"), 0,
        QStringLiteral("https://site.test"));
    return "/t/" + link.mid(link.indexOf(u'#') + 1).toStdString();
}();
const std::vector<const char*> kLinkPages = {
    kSharedPreset.c_str(), kSharedSession.c_str(), "/room/QRMS2223", "/join/QRMS2223",
    "/groups/g1",          "/published/p1",        "/creator/ada",   "/settings/language"};

// The pages of a session and of its preset: the preset's tasks, an ended session in
// the history and on the done screen, the running session, and the screens a draft
// opens.
const std::vector<const char*> kSessionPages = {
    "/preset/p1/tasks",  "/session/{session}", "/done/{session}", "/scenes", "/text", "/run",
    "/settings/language"};

// Every text a person reads or hears on `page` once it is shown: the shown texts of
// the kit, plain labels and buttons, and the hints of empty fields.
QStringList everyText(QWidget* page) {
    QStringList out = featuretest::everyShownText(page);
    for (auto* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(page)) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) out << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) out << button->text();
        if (auto* field = qobject_cast<QLineEdit*>(widget)) out << field->placeholderText();
        if (auto* field = qobject_cast<QPlainTextEdit*>(widget)) out << field->placeholderText();
    }
    return out;
}

class LanguageWalk : public WalkFixture, public ::testing::WithParamInterface<Walk> {
protected:
    void SetUp() override {
        startApp(true);
        app->resize(GetParam().width, 820);
        featuretest::settle();
        if (GetParam().sessions) {
            const std::string pomodoro = engine::buildTemplate("pomodoro").dump();
            wait(db->savePreset(
                data::PresetsCompanion::insert("p1", "Chemistry revision", pomodoro, 1000, 2000)));
            wait(controller().start("Chemistry revision",
                                    makeJson(engine::buildTemplate("pomodoro")), "p1"));
            tick(120);
            const std::optional<std::string> ended = wait(controller().end());
            ASSERT_TRUE(ended.has_value());
            session = QString::fromStdString(*ended);
            wait(controller().start("Chemistry revision",
                                    makeJson(engine::buildTemplate("pomodoro")), "p1"));
            featuretest::settle();
        }
    }

    // The location of a page of the table.
    QString locationOf(const char* page) const {
        return QString::fromLatin1(page).replace(QStringLiteral("{session}"), session);
    }

    // Every page the router keeps, by the location it shows, with the shell first.
    QList<std::pair<QString, QWidget*>> keptPages() {
        QList<std::pair<QString, QWidget*>> out;
        out.append({QStringLiteral("shell"), app->routerView()->shellWidget()});
        const auto add = [&](const std::vector<platform::PageEntry>& stack) {
            for (const auto& entry : stack)
                out.append({entry.match.location.path(), app->routerView()->pageWidget(entry.key)});
        };
        for (int i = 0; i < app->router().branchCount(); ++i) add(app->router().branchStack(i));
        add(app->router().overlay());
        return out;
    }

    QString session;
};

TEST_P(LanguageWalk, NoKeptPageKeepsTheOldLanguage) {
    const auto en = container().read(l10n::textsProvider);
    const QSet<QString> stale =
        featuretest::englishOnly(*en, *l10n::lookupAppLocalizations({QStringLiteral("yo"), {}}));
    const auto englishShown = [&](QWidget* page) {
        int count = 0;
        for (const QString& text : everyText(page)) count += stale.contains(text) ? 1 : 0;
        return count;
    };
    // Every tab is visited, so every one is kept.
    const QStringList tabs = app->router().branchPaths();
    ASSERT_EQ(tabs.size(), 5);
    for (const QString& tab : tabs) {
        app->router().go(tab);
        spin([&] { return path() == tab; });
        // Once it has loaded what it shows.
        EXPECT_TRUE(spin([&] { return englishShown(page()) > 0; }))
            << tab.toStdString() << " shows the catalogue's texts";
        featuretest::settle();
    }
    // Pages open on top of each other, the language screen last.
    for (const char* page : GetParam().pages) {
        const QString location = locationOf(page);
        const bool draft =
            location == QLatin1String("/scenes") || location == QLatin1String("/text");
        app->router().push(location, draft ? std::any(pomodoroDraft()) : std::any());
        spin([&] { return path() == location; });
        ASSERT_EQ(path(), location);
        // Once it has loaded what it shows (a stored session, the settings).
        EXPECT_TRUE(spin([&] { return englishShown(this->page()) > 0; }))
            << location.toStdString() << " shows the catalogue's texts";
        featuretest::settle();
    }
    ASSERT_EQ(app->router().overlay().size(), GetParam().pages.size());
    act(featuretest::changeLanguage(container(), "yo"));
    featuretest::settle();
    const auto yo = container().read(l10n::textsProvider);
    ASSERT_EQ(yo->localeName(), QStringLiteral("yo"));

    const auto check = [&](const QString& where, QWidget* page) {
        ASSERT_NE(page, nullptr) << where.toStdString();
        for (const QString& text : everyText(page))
            EXPECT_FALSE(stale.contains(text)) << where.toStdString() << ": " << text.toStdString();
    };
    // At once: every kept page, hidden or not, as it would be seen.
    for (const auto& [where, kept] : keptPages()) check(where + QStringLiteral(" (kept)"), kept);
    // Then as a person goes back down the pages and through the tabs.
    while (!app->router().overlay().empty()) {
        check(path(), page());
        app->router().pop();
        featuretest::settle();
    }
    for (const QString& tab : tabs) {
        app->router().go(tab);
        spin([&] { return path() == tab; });
        featuretest::settle();
        check(tab, app->routerView()->shellWidget());
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, LanguageWalk,
                         ::testing::Values(Walk{"narrow_settings", 460, kSettingsPages},
                                           Walk{"wide_settings", 1240, kSettingsPages},
                                           Walk{"narrow_areas", 460, kAreaPages},
                                           Walk{"wide_areas", 1240, kAreaPages},
                                           Walk{"narrow_links", 460, kLinkPages},
                                           Walk{"narrow_sessions", 460, kSessionPages, true},
                                           Walk{"wide_sessions", 1240, kSessionPages, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quill::app
