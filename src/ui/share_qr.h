#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// The QR image through which links are offered for scanning: the share sheets of
// presets, rooms, groups and shared runs show their link with it. UI thread only
// for the widget; qrImage is pure.
namespace quill::ui {

// The QR code of `link` as an image of `pixels` by `pixels`: dark modules on
// white with a quiet zone of four modules, each module a whole number of pixels,
// the code centred. A null image when the link is empty or too long for a code.
QImage qrImage(const QString& link, int pixels);

// The QR code of a link at `size` logical pixels square, its corners rounded with
// radius 6; announced as `name` (the sheets hand in their catalogue's name for a
// share link's code). Draws nothing for a link that no code holds.
class ShareQr : public QWidget {
    Q_OBJECT
public:
    ShareQr(const QString& link, const QString& name, int size, QWidget* parent = nullptr);

    const QString& link() const { return m_link; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_link;
    QImage m_image;
    qreal m_ratio = 0;
};

}  // namespace quill::ui
