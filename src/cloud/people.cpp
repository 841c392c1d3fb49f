/*
 * Reads the server's JSON for published presets, creators and feed cards into plain records, and
 * fetches pages of the directory and the feed. The fetchers build a query, wait for the reply and
 * pass its list through readList, which hands each entry to a record's fromJson. Optional members
 * fall back to none or a default, while an exception over a required one ends the whole page. Both
 * asSource methods go through sourceOf, so a copy made from a page and one made from a card record
 * the same fields.
 */
#include "cloud/people.h"

#include "cloud/api_errors.h"

#include <algorithm>

namespace quill::cloud {

namespace {

// Anything but an object, null included, means no creator. An object is held to CreatorRef's
// rules, so one without a handle throws and the record around it fails too.
std::optional<CreatorRef> optCreator(const Json& json) {
    const auto it = json.find("creator");
    if (it == json.end() || !it->is_object()) return std::nullopt;
    return CreatorRef::fromJson(*it);
}

// The creator's handle and name are set together or not at all; the author text is carried over
// independently of them.
state::PresetSource sourceOf(const std::string& slug, const std::string& name,
                             const std::optional<std::string>& author,
                             const std::optional<CreatorRef>& creator) {
    state::PresetSource source;
    source.slug = slug;
    source.name = name;
    source.author = author;
    if (creator) {
        source.creatorHandle = creator->handle;
        source.creatorName = creator->name;
    }
    return source;
}

// The list member of a page reply, each entry read by `read`.
template <typename T, typename Read>
std::vector<T> readList(const Json& list, Read read) {
    // An exception from read passes straight through, so one bad entry out of twenty loses the
    // whole list. T appears only in the result, which is why callers have to name it.
    std::vector<T> out;
    out.reserve(list.size());
    for (const Json& entry : list) out.push_back(read(entry));
    return out;
}

void requireObject(const Json& json, const char* what) {
    if (!json.is_object()) throw BadReplyError(std::string(what) + " is not an object");
}

}  // namespace

bool isDirectoryTag(const std::string& tag) {
    // Compares characters, not addresses, because tag is a std::string. Case counts: "Maths" is
    // not a tag.
    return std::any_of(kDirectoryTags.begin(), kDirectoryTags.end(),
                       [&](const char* known) { return tag == known; });
}

std::vector<std::string> readTags(const Json& object) {
    std::vector<std::string> tags;
    if (!object.is_object()) return tags;
    const auto it = object.find("tags");
    if (it == object.end() || !it->is_array()) return tags;
    for (const Json& entry : *it) {
        // The type test has to come first, as get would throw on a number. Repeats are kept:
        // ["maths", 3, "Maths", "maths"] gives "maths" twice.
        if (entry.is_string() && isDirectoryTag(entry.get<std::string>()))
            tags.push_back(entry.get<std::string>());
    }
    return tags;
}

CreatorRef CreatorRef::fromJson(const Json& json) {
    requireObject(json, "a creator");
    return CreatorRef{wire::text(json, "handle"), wire::text(json, "name")};
}

PublishedRef PublishedRef::fromJson(const Json& json) {
    requireObject(json, "a published preset");
    PublishedRef ref;
    ref.slug = wire::text(json, "slug");
    ref.name = wire::text(json, "name");
    ref.description = wire::optText(json, "description");
    ref.publishedAt = wire::isoTime(json, "publishedAt");
    ref.creator = optCreator(json);
    ref.author = wire::optText(json, "author");
    ref.tags = readTags(json);
    ref.usedBy = wire::integer(json, "usedBy", 0);
    return ref;
}

PublishedPreset PublishedPreset::fromJson(const Json& json) {
    requireObject(json, "a published preset");
    PublishedPreset preset;
    preset.slug = wire::text(json, "slug");
    preset.name = wire::text(json, "name");
    preset.definition = makeJson(wire::objectMember(json, "definition"));
    preset.description = wire::optText(json, "description");
    preset.creator = optCreator(json);
    preset.author = wire::optText(json, "author");
    preset.tags = readTags(json);
    preset.usedBy = wire::integer(json, "usedBy", 0);
    preset.likes = wire::integer(json, "likes", 0);
    preset.runs = wire::integer(json, "runs", 0);
    if (const auto it = json.find("source"); it != json.end() && it->is_object()) {
        // A source that does not read is left out; the page itself still opens.
        try {
            preset.source = state::PresetSource::fromJson(*it);
        } catch (const std::exception&) {
            preset.source.reset();
        }
    }
    return preset;
}

state::PresetSource PublishedPreset::asSource() const {
    return sourceOf(slug, name, author, creator);
}

FeedCard FeedCard::fromJson(const Json& json) {
    requireObject(json, "a feed card");
    FeedCard card;
    card.slug = wire::text(json, "slug");
    card.name = wire::text(json, "name");
    card.definition = makeJson(wire::objectMember(json, "definition"));
    card.creator = optCreator(json);
    card.author = wire::optText(json, "author");
    card.avatarUrl = wire::optText(json, "avatarUrl");
    card.tags = readTags(json);
    card.usedBy = wire::integer(json, "usedBy", 0);
    card.likes = wire::integer(json, "likes", 0);
    card.runs = wire::integer(json, "runs", 0);
    card.liked = wire::flag(json, "liked");
    card.following = wire::flag(json, "following");
    // Has to follow the definition, from which it is made. Copies of the card share this one
    // object, and the defaulted comparison compares the pointers, so two cards read separately
    // from the same JSON are unequal.
    card.timeline = std::make_shared<const state::LazyTimeline>(card.definition);
    return card;
}

state::PresetSource FeedCard::asSource() const {
    return sourceOf(slug, name, author, creator);
}

// An unset field means keep, which differs from false or 0: {.liked = false} clears the like but
// leaves the count, so a caller that toggles a like has to pass the new count as well.
FeedCard FeedCard::copyWith(const Change& change) const {
    FeedCard copy = *this;
    if (change.following) copy.following = *change.following;
    if (change.liked) copy.liked = *change.liked;
    if (change.likes) copy.likes = *change.likes;
    return copy;
}

Creator Creator::fromJson(const Json& json) {
    requireObject(json, "a creator page");
    Creator creator;
    creator.handle = wire::text(json, "handle");
    creator.name = wire::text(json, "name");
    creator.bio = wire::optText(json, "bio").value_or("");
    // An absent count leaves 0, but a null is present and no integer, so it throws. readMyProfile
    // is milder and reads such a value as 0.
    if (const auto it = json.find("followers"); it != json.end()) {
        if (!it->is_number_integer()) throw BadReplyError("a follower count that is no integer");
        creator.followers = wire::integer(json, "followers");
    }
    creator.presets =
        readList<PublishedRef>(wire::optList(json, "presets"), PublishedRef::fromJson);
    return creator;
}

// api is taken by value so that the coroutine's frame holds its own copy of the pointer while the
// request runs on *api.
QCoro::Task<DirectoryPage> fetchDirectory(ApiClientPtr api, int offset, QString query,
                                          std::optional<std::string> tag) {
    const QString words = query.trimmed();
    const QString queryText = wire::query(
        {{"q", words.isEmpty() ? std::nullopt : std::optional<QString>(words)},
         {"tag", tag ? std::optional<QString>(QString::fromStdString(*tag)) : std::nullopt},
         {"offset", offset > 0 ? std::optional<QString>(QString::number(offset)) : std::nullopt}});
    const wire::Request request(endpoints::directory, {}, queryText);
    const std::optional<Json> reply = co_await request.send(*api);
    const Json& page = wire::object(reply);
    DirectoryPage out;
    out.presets = readList<PublishedRef>(wire::listMember(page, "presets"), PublishedRef::fromJson);
    out.more = wire::flag(page, "more");
    co_return out;
}

QCoro::Task<FeedPage> fetchFeed(ApiClientPtr api, int offset, std::optional<int64_t> seed,
                                bool signedIn, std::optional<std::string> tag) {
    // For the seed presence decides, not value: a seed of 0 is sent as "0", while an offset of 0
    // is left out.
    const QString queryText = wire::query(
        {{"tag", tag ? std::optional<QString>(QString::fromStdString(*tag)) : std::nullopt},
         {"offset", offset > 0 ? std::optional<QString>(QString::number(offset)) : std::nullopt},
         {"seed", seed ? std::optional<QString>(QString::number(*seed)) : std::nullopt}});
    // Both endpoints have the same method and path, so signedIn changes how the request is
    // authorised, not its address or query.
    const wire::Endpoint endpoint = signedIn ? endpoints::feed : endpoints::feedPublic;
    const wire::Request request(endpoint, {}, queryText);
    const std::optional<Json> reply = co_await request.send(*api);
    const Json& page = wire::object(reply);
    FeedPage out;
    out.presets = readList<FeedCard>(wire::listMember(page, "presets"), FeedCard::fromJson);
    out.more = wire::flag(page, "more");
    // The caller sends this seed back with the next offset, so that later pages continue the same
    // shuffle.
    out.seed = wire::integer(page, "seed");
    co_return out;
}

}  // namespace quill::cloud
