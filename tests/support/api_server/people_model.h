#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The server side of people: creators with their public pages, published presets
// with tags, likes and runs, follows, the shuffled feed with its seed and pages,
// the directory, each account's profile and photo, and the reports received. Tests
// steer it with the public knobs and seed it with addCreator() and publish().
namespace quill::apitest {

class ApiModel;
class TestApiServer;
struct RecordedRequest;
struct ScriptedReply;

class PeopleModel {
public:
    using Json = nlohmann::ordered_json;

    // Cards in one feed page and rows in one directory page.
    size_t feedPageSize = 10;
    size_t directoryPageSize = 20;
    // The largest photo taken (bytes); a larger one is answered 413.
    qsizetype maxPhotoBytes = 5 * 1024 * 1024;

    struct Creator {
        std::string handle;
        std::string name;
        std::string bio;
        std::string accountId;  // empty for creators seeded without an account
        bool isPublic = true;
        bool indexable = false;
    };
    struct Published {
        std::string slug;
        std::string name;
        Json definition;
        std::optional<std::string> description;
        std::optional<std::string> creatorHandle;
        std::optional<std::string> author;
        Json tags = Json::array();  // as sent, so tests can seed texts of any kind
        int64_t usedBy = 0;
        int64_t runs = 0;
        int64_t extraLikes = 0;  // likes of people outside the model
        std::set<std::string> likedBy;
        std::string publishedAt = "2026-12-01T09:00:00Z";
        Json source = nullptr;
        std::string presetId;   // the owner's preset, when published from one
        std::string accountId;  // the owner
    };
    struct Report {
        std::string accountId;
        std::string kind;  // "preset", "group" or "profile"
        std::string id;
        Json body;
    };
    struct Photo {
        QByteArray bytes;
        QByteArray contentType;
    };

    Creator& addCreator(const std::string& handle, const std::string& name,
                        const std::string& bio = {});
    // Stores the creator under its handle, replacing one there.
    Creator& putCreator(Creator creator);
    // Moves a creator to another handle with its presets and followers.
    void renameCreator(const std::string& from, const std::string& to);
    Published& publish(Published preset);
    // The preset that the account published from its preset `presetId`, or nullptr.
    Published* publishedFrom(const std::string& accountId, const std::string& presetId);
    Published* published(const std::string& slug);
    // Takes a published preset down.
    void unpublish(const std::string& slug);
    Creator* creator(const std::string& handle);
    Creator* creatorOfAccount(const std::string& accountId);

    int64_t likesOf(const Published& preset) const {
        return preset.extraLikes + static_cast<int64_t>(preset.likedBy.size());
    }
    int64_t followersOf(const std::string& handle) const;
    bool follows(const std::string& accountId, const std::string& handle) const;
    void setFollow(const std::string& accountId, const std::string& handle, bool on);
    // The creators the account follows, by handle.
    void forEachFollowed(const std::string& accountId,
                         const std::function<void(const Creator&)>& visit) const;

    // The wire forms.
    Json refOf(const Published& preset) const;
    Json pageOf(const Published& preset) const;
    Json cardOf(const Published& preset, const std::string& accountId) const;
    Json creatorPage(const Creator& creator) const;

    // A feed page: shuffled by `seed` (a new seed is chosen when none is given),
    // filtered by tag, from `offset`.
    Json feedPage(const std::string& accountId, const std::optional<std::string>& tag,
                  size_t offset, std::optional<int64_t> seed);
    // A directory page: words matched in the name or the creator's name, any case.
    Json directoryPage(const std::string& words, const std::optional<std::string>& tag,
                       size_t offset) const;
    // The presets of followed creators, newest first.
    Json followFeed(const std::string& accountId) const;

    // The profile object of GET /me/profile, or null when the account has none.
    Json profileOf(const std::string& accountId) const;

    std::vector<Report> reports;
    std::map<std::string, Photo> photos;  // by account id
    // Seeds handed out for first pages, in order.
    std::vector<int64_t> seedsGiven;

private:
    std::vector<Published> m_published;  // in publishing order
    std::map<std::string, Creator> m_creators;
    std::map<std::string, std::set<std::string>> m_follows;  // account -> handles
    int64_t m_nextSeed = 7000;
};

// The routes of people on the test server.
void installPeopleRoutes(TestApiServer& server);
// PATCH /me with a profile body (display name, handle, bio, visibility): the
// creator of the account made or updated, its handle checked.
ScriptedReply saveProfile(const RecordedRequest& request, ApiModel& model);

}  // namespace quill::apitest
