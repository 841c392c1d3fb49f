#include "platform/notification_keeper.h"

#include "engine/json.h"
#include "platform/notification_bus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>

#include <limits>
#include <optional>
#include <string_view>

namespace quill::platform {

namespace {

// The file is small: a few ids and payloads. Anything longer is not ours.
constexpr qint64 kMaxFileBytes = 64 * 1024;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

struct KeptFile {
    QString identity;
    std::vector<NotificationService::OnScreen> shown;
};

// The file's content, or none when it is missing or does not read. Entries with
// an id outside from..to or a service id that is not one are left out.
std::optional<KeptFile> readKept(const QString& path, int from, int to) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) return std::nullopt;
    const QByteArray text = file.read(kMaxFileBytes);
    const auto kept = json::parse(std::string_view(text.constData(), size_t(text.size())));
    if (!kept || !kept->is_object()) return std::nullopt;
    const auto service = kept->find("service");
    const auto shown = kept->find("shown");
    if (service == kept->end() || !service->is_string() || shown == kept->end() ||
        !shown->is_array()) {
        return std::nullopt;
    }
    KeptFile out;
    out.identity = QString::fromStdString(service->get<std::string>());
    for (const Json& entry : *shown) {
        if (!entry.is_object() || !entry.contains("id") || !entry.contains("serviceId")) continue;
        const auto id = json::wholeNumber(entry.at("id"));
        const auto serviceId = json::wholeNumber(entry.at("serviceId"));
        if (!id || *id < from || *id >= to || !serviceId || *serviceId <= 0 ||
            *serviceId > std::numeric_limits<uint32_t>::max()) {
            continue;
        }
        std::optional<QString> payload;
        if (const auto p = entry.find("payload"); p != entry.end() && p->is_string())
            payload = QString::fromStdString(p->get<std::string>());
        out.shown.push_back({static_cast<int>(*id), static_cast<uint32_t>(*serviceId), payload});
    }
    return out;
}

}  // namespace

NotificationKeeper::NotificationKeeper(NotificationService& service, NotificationBus& bus,
                                       QString filePath, int from, int to, QObject* parent)
    : QObject(parent),
      m_service(service),
      m_bus(bus),
      m_filePath(std::move(filePath)),
      m_from(from),
      m_to(to) {
    connect(&m_service, &NotificationService::onScreenChanged, this, &NotificationKeeper::keep);
}

bool NotificationKeeper::restore() {
    const std::optional<KeptFile> kept = readKept(m_filePath, m_from, m_to);
    if (!kept || kept->identity.isEmpty() || kept->shown.empty()) {
        remove();
        return false;
    }
    const KeptFile earlier = *kept;
    m_bus.identify(this, [this, earlier](const QString& identity) {
        // Another service (a new desktop session, a restarted service) gives its
        // own ids: the kept ones would name other notifications there.
        if (identity == earlier.identity) {
            for (const auto& shown : earlier.shown)
                m_service.adopt(shown.id, shown.serviceId, shown.payload);
        }
        // The file follows what is on screen now.
        m_kept = {NotificationService::OnScreen{-1, 0, std::nullopt}};
        keep();
        QMetaObject::invokeMethod(this, &NotificationKeeper::restored, Qt::QueuedConnection);
    });
    return true;
}

std::vector<NotificationService::OnScreen> NotificationKeeper::inRange() const {
    std::vector<NotificationService::OnScreen> out;
    for (const auto& shown : m_service.onScreen()) {
        if (shown.id >= m_from && shown.id < m_to) out.push_back(shown);
    }
    return out;
}

void NotificationKeeper::keep() {
    std::vector<NotificationService::OnScreen> now = inRange();
    if (now == m_kept) return;
    m_kept = now;
    const uint64_t generation = ++m_generation;
    if (now.empty()) {
        remove();
        return;
    }
    m_bus.identify(this, [this, generation, now](const QString& identity) {
        if (generation != m_generation) return;  // a newer set is on its way
        if (identity.isEmpty()) {
            remove();
        } else {
            write(identity, now);
        }
    });
}

void NotificationKeeper::write(const QString& identity,
                               const std::vector<NotificationService::OnScreen>& shown) {
    Json entries = Json::array();
    for (const auto& s : shown) {
        entries.push_back(Json{{"id", s.id},
                               {"serviceId", s.serviceId},
                               {"payload", json::optText(s.payload ? std::optional<std::string>(
                                                                         s.payload->toStdString())
                                                                   : std::nullopt)}});
    }
    const Json kept{{"service", identity.toStdString()}, {"shown", entries}};
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    // Made owner-only before anything goes in; the rename keeps the mode.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly)) return;
    const std::string text = json::dump(kept);
    file.write(text.data(), static_cast<qint64>(text.size()));
    // A file that cannot be written only means the next start cannot take over.
    file.commit();
}

void NotificationKeeper::remove() {
    QFile::remove(m_filePath);
}

}  // namespace quill::platform
