#include "platform/app_links.h"

#include <QTimer>

namespace quill::platform {

void AppLinks::listen(QObject* context, std::function<void(const QString&)> onLink) {
    connect(this, &AppLinks::received, context, onLink);
    if (m_listened) return;
    m_listened = true;
    // Handed over from the event loop, never inside the listener's own set-up.
    QTimer::singleShot(0, this, [this] {
        while (!m_waiting.isEmpty()) Q_EMIT received(m_waiting.takeFirst());
    });
}

void AppLinks::deliver(const QString& link) {
    if (link.size() > kMaxText) return;
    // Behind the links still waiting, so the order stays that of arrival.
    if (!m_listened || !m_waiting.isEmpty()) {
        m_waiting.push_back(link);
        while (m_waiting.size() > kMaxWaiting) m_waiting.pop_front();
        return;
    }
    Q_EMIT received(link);
}

}  // namespace quill::platform
