#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class QNetworkReply;

// A person's photo, or the initial of the name, in a circle.
namespace quill::ui {

// The initial shown for a name: the first code point of the trimmed name, upper-
// cased; "?" for an empty or blank name. Pure.
QString avatarInitial(const QString& name);

// Limits on a downloaded photo.
struct AvatarLimits {
    int timeoutMs = 15000;
    qint64 maxBytes = 5 * 1024 * 1024;
    int allocationLimitMb = 64;  // decoded image memory
};

// Decodes photo bytes within the allocation limit, scaled down to `maxSide` pixels
// on its longer side; none when the bytes are not an image or too large. Pure.
std::optional<QImage> decodeAvatar(const QByteArray& bytes, int maxSide,
                                   const AvatarLimits& limits = {});

// Shows the photo at `photoUrl` clipped to a circle, or the initial on `sunken`.
// Only https addresses are loaded (no redirect to a less safe address), with a
// time-out, a byte cap and a decoding limit; any failure shows the initial, with no
// message. Photos are kept in a process-wide cache by address. Left out of the
// accessibility tree (the row around it names the person).
class ProfileAvatar : public QWidget {
    Q_OBJECT
public:
    ProfileAvatar(std::optional<QString> photoUrl, const QString& name, double size,
                  QWidget* parent = nullptr);
    ~ProfileAvatar() override;

    enum class State { initial, loading, photo };
    State state() const { return m_state; }
    QString initial() const { return m_initial; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load(const QString& url);

    QString m_initial;
    double m_size;
    State m_state = State::initial;
    QImage m_photo;
    QPointer<QNetworkReply> m_reply;
};

}  // namespace quill::ui
