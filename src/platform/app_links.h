#pragma once

#include "platform/provider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The platform's stream of incoming links. The program feeds it with the links
// on its command line and with the links that a later start hands over through
// the single-instance socket; the root of the application listens to it. A link
// is plain text here: whoever listens decides what it means. UI thread only.
namespace quill::platform {

class AppLinks : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The longest text kept; longer ones are dropped on arrival (64 KiB).
    static constexpr qsizetype kMaxText = 64 * 1024;
    // Links kept until they are handed on (the oldest are dropped beyond this), so
    // a burst of links from later starts opens a few pages, the newest, not
    // thousands.
    static constexpr qsizetype kMaxWaiting = 8;

    // Calls `onLink` for every link from now on while `context` lives. Links are
    // handed on from the event loop, in order of arrival: first those that came
    // before anyone listened, then each turn's arrivals, at most kMaxWaiting of
    // them (the newest).
    void listen(QObject* context, std::function<void(const QString&)> onLink);

    // The links waiting for a listener (for tests).
    const QStringList& waiting() const { return m_waiting; }

public Q_SLOTS:
    // A link arrived. Invokable by name, so the program's link channel reaches it.
    void deliver(const QString& link);

Q_SIGNALS:
    void received(const QString& link);

private:
    // Hands the waiting links on, from the event loop, once per turn.
    void handOnSoon();

    QStringList m_waiting;
    bool m_listened = false;
    bool m_handing = false;  // a hand-over is queued
};

// The deep-link service; none by default, and then no link is ever received.
// Start-up binds the program's.
inline const Provider<std::shared_ptr<AppLinks>> appLinksProvider{
    [](Ref&) -> std::shared_ptr<AppLinks> { return nullptr; }, {.name = "appLinksProvider"}};

}  // namespace quill::platform
