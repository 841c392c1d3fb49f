#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// The start-up task channel "quillmere/startup": lets the application switch the
// start-up task of a packaged install on and off ("set" with a bool) and read its
// state ("get"). The answer is the task's state name: "disabled", "disabledByUser",
// "enabled", "disabledByPolicy", "enabledByPolicy", "unknown", or "unavailable"
// when there is no start-up task to use, which is always the case for this build:
// it has no package identity.
//
// Each call runs on a detached worker thread of its own (asking the system may
// block); the worker queues its answer and wakes the window thread, which sends
// the queued answers in order. UI thread only, except what the workers do.
class StartupTaskChannel : public QObject {
    Q_OBJECT
public:
    // The name of the channel, and of this object among the window's children.
    static constexpr const char* kName = "quillmere/startup";

    // A state query that blocks; runs on a worker. `isSet` is false for "get".
    using Query = std::function<QString(bool isSet, bool enable)>;

    // `query` defaults to this build's: "unavailable" for every call.
    explicit StartupTaskChannel(QObject* parent = nullptr, Query query = {});
    ~StartupTaskChannel() override;

    // A call of the channel. The answer comes as answered(id, ...), on this thread:
    // at once for a bad call ("set" without a bool: error "bad-arguments", "set
    // takes a bool"; an unknown method: not implemented), else when the worker is
    // done. Invokable by name, so the application reaches it without linking.
    Q_INVOKABLE void call(quint64 id, const QString& method, const QVariant& argument);

    // The answers waiting in the queue (for tests).
    int queuedAnswers() const;

    // This build's state query: there is no package identity, so no task.
    static QString unpackagedQuery(bool isSet, bool enable);

Q_SIGNALS:
    // `ok` with `value` the state name; otherwise `errorCode` and `errorMessage`,
    // or both empty for a method that is not implemented.
    void answered(quint64 id, bool ok, const QString& value, const QString& errorCode,
                  const QString& errorMessage);

private:
    struct Shared;
    void drain();

    Query m_query;
    std::shared_ptr<Shared> m_shared;
};
