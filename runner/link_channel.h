#pragma once

#include <QObject>
#include <QString>

// The link channel "quillmere/links": carries the links that later starts hand
// over to this running program into the application, which finds the channel
// among the window's children by its name and connects to linkReceived by its
// signature. The text is passed on as it came; the application reads it. UI
// thread only.
class LinkChannel : public QObject {
    Q_OBJECT
public:
    // The name of the channel, and of this object among the window's children.
    static constexpr const char* kName = "quillmere/links";

    explicit LinkChannel(QObject* parent = nullptr) : QObject(parent) {
        setObjectName(QString::fromLatin1(kName));
    }

Q_SIGNALS:
    void linkReceived(const QString& link);
};
