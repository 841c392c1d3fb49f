/*
 * Checks how task-app links are chosen, which consent pages may be opened and how the server's
 * state is read. The functions under test are called directly with values built here, so no server
 * runs and no state passes between tests. Link lists are compared whole, order included. For the
 * JSON state the tests separate odd values that are read as unset from entries that make the whole
 * reply fail.
 */
#include "cloud/task_apps.h"

#include "api_server/test_api_server.h"
#include "cloud/api_errors.h"

#include <gtest/gtest.h>

using namespace quill;
using cloud::TaskAppLink;

namespace {

// The list's name is derived from its id, so "b" gives "List b", the text expected from listOf.
// The id is used twice and therefore not moved.
TaskAppLink link(std::string list, std::string preset, bool all = false) {
    return TaskAppLink{list, "List " + list, std::move(preset), all};
}

struct ChoiceCase {
    const char* name;
    std::vector<TaskAppLink> before;
    // Without a value, the user's choice is to have no list for the preset.
    std::optional<std::string> listId;
    std::vector<TaskAppLink> after;
};

class LinksAfterChoice : public testing::TestWithParam<ChoiceCase> {};

// The preset being changed is p1 in all cases, so links for p2 and p3 show what happens to the
// others.
TEST_P(LinksAfterChoice, KeepsOneListPerPresetAndDropsTheEveryPresetLink) {
    const ChoiceCase& c = GetParam();
    const std::string name = c.listId ? "List " + *c.listId : std::string();
    EXPECT_EQ(cloud::linksAfterChoice(c.before, "p1", c.listId, name), c.after);
}

// Links that stay keep their order and the new one goes to the end. A list also serves one preset
// at a time: when "a" moves from p2 to p1, p2 is left without a link.
INSTANTIATE_TEST_SUITE_P(Cases, LinksAfterChoice,
                         testing::Values(ChoiceCase{"FirstList", {}, "a", {link("a", "p1")}},
                                         ChoiceCase{"ReplacesThePresetsList",
                                                    {link("a", "p1"), link("b", "p2")},
                                                    "c",
                                                    {link("b", "p2"), link("c", "p1")}},
                                         ChoiceCase{"MovesAListFromAnotherPreset",
                                                    {link("a", "p2"), link("b", "p3")},
                                                    "a",
                                                    {link("b", "p3"), link("a", "p1")}},
                                         ChoiceCase{"NoListRemovesThePresetsLink",
                                                    {link("a", "p1"), link("b", "p2")},
                                                    std::nullopt,
                                                    {link("b", "p2")}},
                                         ChoiceCase{"NoListWithNothingToRemove",
                                                    {link("b", "p2")},
                                                    std::nullopt,
                                                    {link("b", "p2")}},
                                         ChoiceCase{"EveryPresetLinkGoes",
                                                    {link("all", "", true), link("b", "p2")},
                                                    "a",
                                                    {link("b", "p2"), link("a", "p1")}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TaskApps, APresetsListIsItsOwnLinkNotTheEveryPresetOne) {
    const std::vector<TaskAppLink> links{link("all", "p1", true), link("b", "p2")};
    // The first link names p1, but its every-preset flag means it does not count as that preset's
    // own list.
    EXPECT_EQ(cloud::listOf(links, "p1"), std::nullopt);
    EXPECT_EQ(cloud::listOf(links, "p2"), "List b");
}

TEST(TaskApps, OnlyHttpsConsentPagesOpen) {
    EXPECT_TRUE(cloud::openableConsentUrl("https://tasks.example.com/consent?state=x"));
    // Besides other schemes, these cover a missing host, a missing scheme, an empty text, and a
    // space in the scheme or in the host.
    for (const char* refused :
         {"http://tasks.example.com/consent", "file:///etc/passwd", "javascript:alert(1)",
          "quillmere://open", "https://", "https:///path", "//tasks.example.com", "",
          "HTTPS ://tasks.example.com", "https://exa mple.com/"}) {
        EXPECT_FALSE(cloud::openableConsentUrl(QString::fromUtf8(refused))) << refused;
    }
}

TEST(TaskApps, TheStateReadsWhatTheServerSends) {
    const Json reply = Json::parse(R"({"locked":true,"apps":[
        {"provider":"todo","name":"<b>To-do</b>","available":true,"connected":true,
         "revoked":"yes","error":42,"lastSyncAt":"2026-03-01T09:30:00Z",
         "links":[{"listId":"l1","listName":"Essays","presetId":"p1","allPresets":false},
                  {"listId":"l2","listName":"All","presetId":null,"allPresets":true}]},
        {"provider":"notes","name":"Notes","available":false}]})");
    const cloud::TaskAppsState state = cloud::TaskAppsState::fromJson(reply);
    EXPECT_TRUE(state.locked);
    ASSERT_EQ(state.apps.size(), 2u);
    const cloud::TaskApp& todo = state.apps[0];
    // The name is kept exactly as sent, markup included, so whatever displays it has to treat it
    // as plain text.
    EXPECT_EQ(todo.name, "<b>To-do</b>");
    EXPECT_TRUE(todo.connected);
    EXPECT_FALSE(todo.revoked) << "only JSON true is true";
    EXPECT_EQ(todo.error, std::nullopt) << "only a text error is shown";
    EXPECT_EQ(todo.lastSyncAt, "2026-03-01T09:30:00Z");
    ASSERT_EQ(todo.links.size(), 2u);
    EXPECT_TRUE(todo.links[1].allPresets);
    // The second app has no connected, error or links member, and the reply is still accepted.
    EXPECT_FALSE(state.apps[1].available);

    // The text in revoked and the number in error were read as unset, but an app entry without a
    // provider is refused with an exception.
    EXPECT_THROW(cloud::TaskAppsState::fromJson(Json::parse(R"({"apps":[{"name":"No id"}]})")),
                 cloud::BadReplyError);
    // An entry in links must be an object; the bare 7 makes the whole reply fail.
    EXPECT_THROW(cloud::TaskAppsState::fromJson(
                     Json::parse(R"({"apps":[{"provider":"x","name":"X","links":[7]}]})")),
                 cloud::BadReplyError);
}

}  // namespace
