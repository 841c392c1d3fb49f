/*
 * Sends the changes a user makes to likes, follows, published presets, reports and the own
 * profile, and afterwards refreshes what the program holds about them. An action reads the API
 * client from the container, awaits its request and only then invalidates or updates entries, so a
 * request that throws leaves them as they were. The three profile changes share
 * afterProfileChange(), which stores the answered user before the profile is loaded again. The
 * free functions prepare typed input for these requests.
 */
#include "cloud/creator_actions.h"

#include "cloud/endpoints.h"
#include "cloud/sync_notifier.h"

namespace quill::cloud {

// Trimming comes first so that an "@" behind leading spaces is still found: " @Ada_B " becomes
// "ada_b". Just one "@" goes, so "@@ada" becomes "@ada", which handlePattern() does not match.
QString normaliseHandle(const QString& text) {
    QString handle = text.trimmed().toLower();
    if (handle.startsWith(QLatin1Char('@'))) handle.remove(0, 1);
    return handle;
}

const QRegularExpression& handlePattern() {
    // Built on the first call and kept, so the returned reference stays valid and the expression
    // is not compiled again for each check.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9_]{2,29}")));
    return pattern;
}

std::optional<QString> reportNote(const QString& note) {
    QString trimmed = note.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // A note of exactly 300 units passes whole. In a longer one, unit 299 (counting from 0) is the
    // last that could stay; if it opens a surrogate pair, its other half would be cut off, so 299
    // units are kept.
    if (trimmed.size() > kReportNoteLimit) {
        // A pair of surrogates is one character: never keep half of one.
        const qsizetype cut = trimmed.at(kReportNoteLimit - 1).isHighSurrogate()
                                  ? kReportNoteLimit - 1
                                  : kReportNoteLimit;
        trimmed.truncate(cut);
    }
    return trimmed;
}

QByteArray photoContentType(const std::optional<QByteArray>& reported, const QString& fileName) {
    // An empty reported type counts as none, and the file name decides.
    if (reported && !reported->isEmpty()) return *reported;
    const QString name = fileName.toLower();
    if (name.endsWith(QStringLiteral(".png"))) return "image/png";
    if (name.endsWith(QStringLiteral(".webp"))) return "image/webp";
    return "image/jpeg";
}

QCoro::Task<LikeState> CreatorActions::like(std::string slug, bool like) const {
    ApiClientPtr api = m_container->read(apiProvider);
    const wire::Endpoint endpoint = like ? endpoints::like : endpoints::unlike;
    const wire::Request request(endpoint, {QString::fromStdString(slug)});
    const std::optional<Json> reply = co_await request.send(*api);
    co_return LikeState::fromReply(reply);
}

QCoro::Task<> CreatorActions::follow(std::string handle, bool follow) const {
    // The pointer is copied because the steps after the wait need the container, while this object
    // may be gone by then.
    platform::ProviderContainer* container = m_container;
    ApiClientPtr api = container->read(apiProvider);
    const wire::Endpoint endpoint = follow ? endpoints::follow : endpoints::unfollow;
    const wire::Request request(endpoint, {QString::fromStdString(handle)});
    co_await request.send(*api);
    container->invalidate(followingProvider);
    container->invalidate(followFeedProvider);
    container->invalidate(creatorProvider(handle));
    // The feed is told of the change directly instead of being invalidated, so its loaded cards
    // are adjusted in place of a new load.
    container->read(peopleFeedProvider.notifier()).followed(handle, follow);
}

QCoro::Task<> CreatorActions::setPublished(std::string presetId, bool on) const {
    platform::ProviderContainer* container = m_container;
    co_await container->read(syncProvider.notifier()).syncNow();
    // Read after the first sync, so the request uses the client that is current then. If the
    // request throws, the second sync does not run.
    ApiClientPtr api = container->read(apiProvider);
    const wire::Endpoint endpoint = on ? endpoints::publish : endpoints::unpublish;
    const wire::Request request(endpoint, {QString::fromStdString(presetId)});
    co_await request.send(*api);
    co_await container->read(syncProvider.notifier()).syncNow();
}

QCoro::Task<> CreatorActions::setTags(std::string presetId, std::string slug,
                                      std::vector<std::string> tags) const {
    platform::ProviderContainer* container = m_container;
    ApiClientPtr api = container->read(apiProvider);
    const wire::Request request(endpoints::presetTags, {QString::fromStdString(presetId)});
    // The whole list is sent, not a difference; an empty one goes out as an empty array. The
    // server finds the preset by `presetId`, while `slug` serves only to pick the page to
    // invalidate.
    const Json body{{"tags", tags}};
    co_await request.send(*api, body);
    container->invalidate(publishedPresetProvider(slug));
}

QCoro::Task<> CreatorActions::report(std::string kind, std::string id, std::string reason,
                                     QString note) const {
    ApiClientPtr api = m_container->read(apiProvider);
    const wire::Endpoint endpoint = kind == "preset"  ? endpoints::reportPreset
                                    : kind == "group" ? endpoints::reportGroup
                                                      : endpoints::reportCreator;
    const wire::Request request(endpoint, {QString::fromStdString(id)});
    Json body{{"reason", reason}};
    // A blank note leaves the member out instead of sending empty text.
    if (const std::optional<QString> kept = reportNote(note)) body["note"] = kept->toStdString();
    co_await request.send(*api, body);
}

QCoro::Task<> CreatorActions::saveProfile(QString bio, QString handle, bool indexable, QString name,
                                          bool isPublic) const {
    ApiClientPtr api = m_container->read(apiProvider);
    Json body{{"displayName", name.trimmed().toStdString()}};
    const QString normalised = normaliseHandle(handle);
    if (!normalised.isEmpty()) body["handle"] = normalised.toStdString();
    // Unlike the handle, the bio is sent even when empty, so a cleared field reaches the server as
    // empty text.
    body["bio"] = bio.trimmed().toStdString();
    body["profilePublic"] = isPublic;
    body["indexable"] = indexable;
    const wire::Request request(endpoints::updateMe);
    std::optional<Json> reply = co_await request.send(*api, body);
    co_await afterProfileChange(std::move(reply));
}

QCoro::Task<> CreatorActions::setPhoto(QByteArray bytes, QByteArray contentType) const {
    ApiClientPtr api = m_container->read(apiProvider);
    std::optional<Json> reply = co_await api->putBytes(std::move(bytes), std::move(contentType));
    co_await afterProfileChange(std::move(reply));
}

QCoro::Task<> CreatorActions::removePhoto() const {
    ApiClientPtr api = m_container->read(apiProvider);
    const wire::Request request(endpoints::deleteAvatar);
    std::optional<Json> reply = co_await request.send(*api);
    co_await afterProfileChange(std::move(reply));
}

QCoro::Task<> CreatorActions::afterProfileChange(std::optional<Json> reply) const {
    platform::ProviderContainer* container = m_container;
    // A reply without a user object leaves the stored account alone, yet the profile below is
    // still asked again.
    if (reply && reply->is_object()) {
        const ProfileUserSink sink = container->read(profileUserSinkProvider);
        // `sink` is a local copy, so the function outlives its own wait. The profile is
        // invalidated only after the user is stored; if storing throws, that step is skipped.
        if (sink) co_await sink(*container, *reply);
    }
    container->invalidate(myProfileProvider);
}

}  // namespace quill::cloud
