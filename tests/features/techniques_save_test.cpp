/*
 * Checks the path from choosing a technique to a stored preset: the built-in texts, the technique
 * and template screens, the save screen, and how all the preset pages react to a change of
 * language. The screens hand work on by pushing a route with a draft attached, so the tests read
 * the recorded routes and drafts instead of opening the next page. A draft without an id leads to
 * a new preset, while one with an id is saved over the existing preset. Usage counts go to an
 * in-memory recorder shared by the test and the container, which shows which actions count and
 * which do not.
 */
#include "features/presets/preset_screen.h"
#include "features/presets/save_screen.h"
#include "features/presets/techniques_screen.h"

#include "engine/expand.h"
#include "engine/templates.h"
#include "features/common/shared_views.h"
#include "l10n/l10n.h"
#include "presets_fixture.h"
#include "run/followers.h"
#include "screen_checks.h"
#include "state/try_expand.h"
#include "ui/input.h"

#include <gtest/gtest.h>

using namespace quill;
using features::common::Draft;

namespace {

// Counts what the screens record.
class CountingUsage : public run::UsageCounts {
public:
    using run::UsageCounts::record;
    // A missing detail is stored as an empty string, so both lists grow together and the same
    // index in each belongs to the same call.
    QCoro::Task<> record(std::string name, std::optional<std::string> detail) override {
        names.push_back(std::move(name));
        details.push_back(detail.value_or(""));
        co_return;
    }
    std::vector<std::string> names;
    std::vector<std::string> details;
};

class TemplateScreensTest : public PresetScreensTest {
protected:
    TemplateScreensTest() {
        // The override is added in the constructor so that it is in place before a test body first
        // asks for the container. The usage member is declared further down but is already set, as
        // member initialisers run before this body.
        extraOverrides.push_back(run::usageCountsProvider.overrideWithValue(usage));
    }
    // Owned jointly with the provider, so the test can still read the counts whatever the
    // container does with its own copy.
    std::shared_ptr<CountingUsage> usage = std::make_shared<CountingUsage>();
};

}  // namespace

TEST(TechniqueTextsTest, EveryBuiltInTechniqueHasItsSummaryAndNote) {
    // The number is fixed on purpose: adding or removing a built-in technique fails here until
    // this test is brought up to date.
    ASSERT_EQ(engine::templates().size(), 8u);
    for (const engine::Template& t : engine::templates()) {
        EXPECT_FALSE(features::presets::techniqueNote(*l10n::current(), t.id).isEmpty()) << t.id;
        EXPECT_FALSE(features::presets::templateSummary(*l10n::current(), t).isEmpty()) << t.id;
    }
    // Also pins the order, as Pomodoro must be the first template.
    EXPECT_EQ(features::presets::templateSummary(*l10n::current(), engine::templates()[0]),
              l10n::current()->templatesSummaryPomodoro());
    // A template that is not built in has no translated text, so its summary falls back to its own
    // description and its note is empty.
    engine::Template other{.id = "other", .name = "Other", .description = "Its own words"};
    EXPECT_EQ(features::presets::templateSummary(*l10n::current(), other), "Its own words");
    EXPECT_EQ(features::presets::techniqueNote(*l10n::current(), "other"), "");
    EXPECT_EQ(features::presets::findTechnique("other"), nullptr);
    // Ids have to match exactly: a path that ends in a known id finds nothing.
    EXPECT_EQ(features::presets::findTechnique("../pomodoro"), nullptr);
}

TEST(TechniqueTextsTest, BuildMyOwnIsOneUnsavedFocusPeriod) {
    const Draft draft = features::presets::buildOwnDraft(*l10n::current());
    EXPECT_FALSE(draft.id());
    EXPECT_EQ(draft.name(), l10n::current()->templatesMyRhythm().toStdString());
    EXPECT_EQ(draft.color(), "lamp");
    EXPECT_EQ(draft.icon(), "none");
    // The name is kept both on the draft and inside the definition, and the two must agree.
    EXPECT_EQ(draft.definition()["name"], draft.name());
    const engine::Timeline timeline = engine::expand(draft.definition());
    ASSERT_EQ(timeline.periods.size(), 1u);
    EXPECT_EQ(timeline.periods[0].kind, "focus");
    // The total is in seconds: one focus period of 25 minutes is 25 × 60 = 1500.
    EXPECT_EQ(timeline.total, 1500);
}

TEST_F(TemplateScreensTest, TheTechniquesScreenLeadsToTheTemplateAndTheEditor) {
    features::presets::TechniquesScreen screen(container(), navigation());
    screen.buildOwn();
    EXPECT_EQ(visits(), QStringList({"push /edit"}));
    // The pointer form of any_cast gives null for a wrong type instead of throwing, so a route
    // pushed with something other than a draft fails cleanly here.
    ASSERT_NE(std::any_cast<Draft>(&extras().at(0)), nullptr);
    QWidget* sheet = screen.openHowItWorks("52-17");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(screen.openHowItWorks("nothing"), nullptr);
}

TEST_F(TemplateScreensTest, EachTemplateActionCountsAUseAndCarriesADraftWithoutId) {
    features::presets::TemplateScreen screen(container(), navigation(), "pomodoro");
    ASSERT_TRUE(screen.found());
    // The expected label is computed from the same template through the shared total helper, so
    // the test does not have to repeat the length or the wording.
    const auto timeline = state::tryExpand(engine::buildTemplate("pomodoro"));
    EXPECT_EQ(screen.startLabel(), l10n::current()->presetStartTotal(
                                       features::common::totalLabel(*l10n::current(), timeline)));
    screen.customise();
    screen.saveAsPreset();
    EXPECT_EQ(visits(), QStringList({"push /edit", "push /save"}));
    for (const std::any& extra : extras()) {
        const Draft* draft = std::any_cast<Draft>(&extra);
        ASSERT_NE(draft, nullptr);
        EXPECT_FALSE(draft->id());
        EXPECT_EQ(draft->name(), "Pomodoro");
        EXPECT_EQ(draft->color(), "lamp");
        EXPECT_EQ(draft->definition(), engine::buildTemplate("pomodoro"));
    }
    // The screen does not hand back anything to wait on for its counts, so pending work is given a
    // chance to finish before they are read.
    featuretest::settle();
    EXPECT_EQ(usage->names, (std::vector<std::string>{"template_used", "template_used"}));
    EXPECT_EQ(usage->details, (std::vector<std::string>{"pomodoro", "pomodoro"}));
}

TEST_F(TemplateScreensTest, AnUnknownTemplateIdShowsTheNotFoundFrame) {
    // None of these is the id of a template, and each contains either a plain unknown word or
    // characters that an id must not be able to use to reach something else.
    for (const char* id : {"nothing", "pomodoro/../52-17", "' OR 1=1 --"}) {
        features::presets::TemplateScreen screen(container(), navigation(), id);
        EXPECT_FALSE(screen.found()) << id;
        // The actions are called although nothing was found: they must do nothing, so neither a
        // route nor a count is recorded below.
        screen.start();
        screen.customise();
    }
    EXPECT_TRUE(visits().isEmpty());
    EXPECT_TRUE(usage->names.empty());
}

// The first field becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores, as GoogleTest requires.
struct NameCase {
    const char* name;
    const char* typed;
    const char* stored;
};

class SavedNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SavedNameTest, FallsBackToTheDraftsName) {
    // The typed name wins once its outer blanks are trimmed. If nothing is left, the draft's name
    // is used, so a preset never ends up nameless.
    EXPECT_EQ(features::presets::savedName(GetParam().typed, "Pomodoro"), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Names, SavedNameTest,
                         ::testing::Values(NameCase{"typed", "Evening", "Evening"},
                                           NameCase{"cleared", "", "Pomodoro"},
                                           NameCase{"blanksOnly", "   \t ", "Pomodoro"},
                                           NameCase{"trimmed", "  Evening  ", "Evening"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TemplateScreensTest, SavingATemplateStoresItWithTheChosenLookAndOpensIt) {
    const JsonPtr doc = makeJson(engine::buildTemplate("pomodoro"));
    canPop = true;
    int pops = 0;
    features::common::Navigation nav = navigation();
    auto record = nav.pop;
    // Wraps the fixture's pop instead of replacing it, so each pop still appears in the visits
    // while being counted here.
    nav.pop = [&pops, record] {
        record();
        ++pops;
    };
    // True for the counts 0 and 1 and false at 2, so the save screen should pop exactly twice
    // before it opens the new preset.
    nav.canPop = [&pops] { return pops < 2; };  // the template and techniques screens
    features::presets::SaveScreen screen(container(), nav, Draft(std::nullopt, "Pomodoro", doc));
    // A blank name makes the save fall back to the draft's "Pomodoro", which the stored row
    // confirms.
    screen.nameField()->setText("  ");
    screen.pickColor("sea");
    screen.pickIcon("book");
    wait(screen.save());
    ASSERT_EQ(visits().size(), 3);
    EXPECT_EQ(visits()[0], "pop");
    EXPECT_EQ(visits()[1], "pop");
    ASSERT_TRUE(visits()[2].startsWith("push /preset/"));
    // "push /preset/" is 13 characters long, so what follows it is the new preset's id.
    const std::string id = visits()[2].mid(13).toStdString();
    const data::PresetRow row = *wait(db->preset(id));
    EXPECT_EQ(row.name, "Pomodoro");
    EXPECT_EQ(row.color, "sea");
    EXPECT_EQ(row.icon, "book");
    // Saving counts only the new preset. The use of the template is counted by the template
    // screen, which is not part of this test.
    EXPECT_EQ(usage->names, (std::vector<std::string>{"preset_created"}));
}

TEST_F(TemplateScreensTest, SavingADraftWithAnIdSavesOverItAndCountsNothing) {
    const std::string id = save(kTwoPeriods, "Deep work", {.color = "rose", .icon = "none"});
    // The draft carries the id of the stored preset, so saving must rename that row and not count
    // a creation.
    features::presets::SaveScreen screen(
        container(), navigation(),
        Draft(id, "Deep work", makeJson(Json::parse(kTwoPeriods)), "rose"));
    screen.nameField()->setText("Deeper");
    wait(screen.save());
    EXPECT_EQ(wait(db->preset(id))->name, "Deeper");
    EXPECT_TRUE(usage->names.empty());
}

// A change of language re-texts each of the presets pages while it is shown: none
// goes on showing a text of the language it was built in, and the name typed on the
// save page stays.
TEST_F(TemplateScreensTest, EveryPageFollowsALanguageChange) {
    featuretest::LanguageSwitch language(container());
    const std::string id = save(kTwoPeriods, "Essay drafts");
    const JsonPtr doc = makeJson(Json::parse(kTwoPeriods));
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> open;
    };
    // Each page is opened through a function because it has to be built inside the loop, after the
    // language has been set back to English.
    const Case cases[] = {
        {"techniques",
         [&] {
             return std::make_unique<features::presets::TechniquesScreen>(container(),
                                                                          navigation());
         }},
        {"template",
         [&] {
             return std::make_unique<features::presets::TemplateScreen>(container(), navigation(),
                                                                        "pomodoro");
         }},
        {"preset",
         [&] {
             return std::make_unique<features::presets::PresetScreen>(container(), navigation(),
                                                                      id);
         }},
        {"save",
         [&] {
             auto screen = std::make_unique<features::presets::SaveScreen>(
                 container(), navigation(), Draft(std::nullopt, "Essay drafts", doc));
             // The typed text differs from the draft's name, so a field refilled from the draft
             // during the language change would be noticed.
             screen->nameField()->setText(QStringLiteral("Half typed"));
             return screen;
         }},
    };
    const auto en = l10n::lookupAppLocalizations({QStringLiteral("en"), {}});
    // A text from this set that is still shown after the switch to "yo" counts as left over from
    // English.
    const QSet<QString> stale =
        featuretest::englishOnly(*en, *l10n::lookupAppLocalizations({QStringLiteral("yo"), {}}));
    const auto englishShown = [&](QWidget* root) {
        int count = 0;
        for (const QString& text : featuretest::everyShownText(root))
            count += stale.contains(text) ? 1 : 0;
        return count;
    };
    for (const Case& c : cases) {
        // The previous case ended in the other language, so each one starts by going back.
        wait(language.to("en"));
        const std::unique_ptr<QWidget> screen = c.open();
        screen->resize(460, 800);
        screen->show();
        // Without first seeing some English text, the check after the switch would also pass on a
        // page that is still empty.
        ASSERT_TRUE(spinUntil([&] { return englishShown(screen.get()) > 0; })) << c.name;

        wait(language.to("yo"));
        featuretest::settle();
        for (const QString& text : featuretest::everyShownText(screen.get()))
            EXPECT_FALSE(stale.contains(text)) << c.name << ": " << text.toStdString();
        // Only the save page has typed text to keep; for the other pages the cast gives null and
        // the check is skipped.
        if (auto* save = qobject_cast<features::presets::SaveScreen*>(screen.get())) {
            EXPECT_EQ(save->nameField()->text(), QStringLiteral("Half typed"));
        }
    }
}
