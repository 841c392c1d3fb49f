#pragma once

#include "cloud/account_notifier.h"
#include "cloud/people_feed.h"
#include "engine/json.h"
#include "platform/state.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the people features change on the server: likes, follows, the tags of a
// published preset, reports, the public profile and its photo. Each action sends
// one authorised request, then brings the dependent entries up to date. Every
// failure reaches the caller unchanged; signed out, each fails with 401 "Not signed
// in" before anything is sent. UI thread only.
namespace quill::cloud {

// A handle as typed, made comparable: trimmed, lower-cased, one leading "@" removed.
QString normaliseHandle(const QString& text);

// A valid handle: a lower-case letter, then 2 to 29 lower-case letters, digits or
// "_" (3 to 30 characters). Anchored at both ends of the whole text.
const QRegularExpression& handlePattern();

// The longest report note, in UTF-16 code units.
inline constexpr qsizetype kReportNoteLimit = 300;

// The note a report sends: trimmed, cut to its first 300 UTF-16 units (299 when
// the 300th would split a surrogate pair), none when blank. Pure.
std::optional<QString> reportNote(const QString& note);

// The media type of a picked photo: the one the picker reported, else from the
// file name's ending, case aside: ".png" image/png, ".webp" image/webp, anything
// else image/jpeg. Pure.
QByteArray photoContentType(const std::optional<QByteArray>& reported, const QString& fileName);

// Stores the user object that a profile change answered as the signed-in account.
using ProfileUserSink = std::function<QCoro::Task<>(platform::ProviderContainer&, Json)>;
inline const platform::Provider<ProfileUserSink> profileUserSinkProvider{
    [](platform::Ref&) {
        return ProfileUserSink([](platform::ProviderContainer& container, Json user) {
            return container.read(accountProvider.notifier()).rememberUser(std::move(user));
        });
    },
    {.name = "profileUserSinkProvider"}};

class CreatorActions {
public:
    explicit CreatorActions(platform::ProviderContainer& container) : m_container(&container) {}
    bool operator==(const CreatorActions&) const = default;

    // PUT (like) or DELETE (unlike) of the preset's like; answers the server's state.
    // Changes no entry: the caller shows the answer.
    QCoro::Task<LikeState> like(std::string slug, bool like) const;
    // PUT or DELETE of the follow; then the following lists and the creator's page
    // are asked again and the feed's cards of that creator follow.
    QCoro::Task<> follow(std::string handle, bool follow) const;
    // Publishes (POST) or withdraws (DELETE) one's own preset's page. A sync runs
    // first, so the server holds the preset, and after, so its page's slug (or its
    // removal) reaches the stored preset.
    QCoro::Task<> setPublished(std::string presetId, bool on) const;
    // The tags of one's own published preset; its page is asked again.
    QCoro::Task<> setTags(std::string presetId, std::string slug,
                          std::vector<std::string> tags) const;
    // A report: "preset" (id: slug), "group" (id: group id), any other kind a
    // creator (id: handle); the note as reportNote() gives it.
    QCoro::Task<> report(std::string kind, std::string id, std::string reason, QString note) const;
    // PATCH /me with the trimmed name and bio, the normalised handle (left out when
    // empty) and the two switches; the answered user becomes the stored account.
    QCoro::Task<> saveProfile(QString bio, QString handle, bool indexable, QString name,
                              bool isPublic) const;
    // PUT /me/avatar with the bytes as given (60 s); the answered user is stored.
    QCoro::Task<> setPhoto(QByteArray bytes, QByteArray contentType) const;
    // DELETE /me/avatar; the answered user is stored.
    QCoro::Task<> removePhoto() const;

private:
    QCoro::Task<> afterProfileChange(std::optional<Json> reply) const;

    platform::ProviderContainer* m_container;
};

// The creator actions bound to the container.
inline const platform::Provider<CreatorActions> creatorActionsProvider{
    [](platform::Ref& ref) { return CreatorActions(ref.container()); },
    {.name = "creatorActionsProvider"}};

}  // namespace quill::cloud
