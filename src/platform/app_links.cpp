#include "platform/app_links.h"

#include <QTimer>

#include <utility>

namespace quill::platform {

void AppLinks::listen(QObject* context, std::function<void(const QString&)> onLink) {
    connect(this, &AppLinks::received, context, onLink);
    if (m_listened) return;
    m_listened = true;
    // Handed over from the event loop, never inside the listener's own set-up.
    handOnSoon();
}

void AppLinks::deliver(const QString& link) {
    if (link.size() > kMaxText) return;
    // Behind the links still waiting, so the order stays that of arrival; a burst
    // keeps only its newest links.
    m_waiting.push_back(link);
    while (m_waiting.size() > kMaxWaiting) m_waiting.pop_front();
    if (m_listened) handOnSoon();
}

void AppLinks::handOnSoon() {
    if (m_handing) return;
    m_handing = true;
    QTimer::singleShot(0, this, [this] {
        m_handing = false;
        // Taken whole first, so links that arrive while these are opened wait for
        // the next turn.
        const QStringList links = std::exchange(m_waiting, {});
        for (const QString& link : links) Q_EMIT received(link);
    });
}

}  // namespace quill::platform
