#include "startup_task_channel.h"

#include <QMetaObject>
#include <QPointer>

#include <deque>
#include <mutex>
#include <thread>
#include <utility>

// What the channel shares with its workers: the answer queue and the way to wake
// the window thread, both under one mutex. Kept alive by the last of them.
struct StartupTaskChannel::Shared {
    std::mutex mutex;
    std::deque<std::pair<quint64, QString>> answers;
    StartupTaskChannel* channel = nullptr;  // null once the channel is gone
};

StartupTaskChannel::StartupTaskChannel(QObject* parent, Query query)
    : QObject(parent),
      m_query(query ? std::move(query) : Query(&StartupTaskChannel::unpackagedQuery)),
      m_shared(std::make_shared<Shared>()) {
    setObjectName(QString::fromLatin1(kName));
    m_shared->channel = this;
}

StartupTaskChannel::~StartupTaskChannel() {
    // Answers still queued are dropped; a worker finishing later finds no channel.
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->channel = nullptr;
    m_shared->answers.clear();
}

QString StartupTaskChannel::unpackagedQuery(bool, bool) {
    return QStringLiteral("unavailable");
}

void StartupTaskChannel::call(quint64 id, const QString& method, const QVariant& argument) {
    bool isSet = false;
    bool enable = false;
    if (method == QLatin1String("set")) {
        if (argument.metaType() != QMetaType::fromType<bool>()) {
            Q_EMIT answered(id, false, QString(), QStringLiteral("bad-arguments"),
                            QStringLiteral("set takes a bool"));
            return;
        }
        isSet = true;
        enable = argument.toBool();
    } else if (method != QLatin1String("get")) {
        Q_EMIT answered(id, false, QString(), QString(), QString());
        return;
    }
    std::thread([shared = m_shared, query = m_query, id, isSet, enable] {
        QString answer;
        try {
            answer = query(isSet, enable);
        } catch (...) {
            answer = QStringLiteral("unavailable");
        }
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->channel == nullptr) return;
        shared->answers.emplace_back(id, std::move(answer));
        // Only wakes the window thread; the parameters carry nothing.
        QMetaObject::invokeMethod(shared->channel, &StartupTaskChannel::drain,
                                  Qt::QueuedConnection);
    }).detach();
}

void StartupTaskChannel::drain() {
    std::deque<std::pair<quint64, QString>> answers;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        answers.swap(m_shared->answers);
    }
    for (auto& [id, value] : answers) Q_EMIT answered(id, true, value, QString(), QString());
}

int StartupTaskChannel::queuedAnswers() const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return static_cast<int>(m_shared->answers.size());
}
