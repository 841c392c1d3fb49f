/*
 * Draws a person's photo in a circle, with the initial of the name as the fallback. The
 * constructor calls load, which takes the picture from the process-wide cache or starts a
 * download; the finished handler decodes the bytes, fills the cache, sets the state and asks for a
 * repaint, and paintEvent draws by that state. m_reply is set while a download runs, and the
 * destructor uses it to stop one. A refused address leaves the state at initial.
 */
#include "ui/avatar.h"

#include "theme/focus_context.h"
#include "ui/accessibility.h"
#include "ui/kit_paint.h"
#include "ui/text_paint.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace quill::ui {

using theme::FocusContext;

QString avatarInitial(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("?");
    // Characters beyond the basic plane take two UTF-16 units, so a leading emoji needs both
    // halves joined.
    const char32_t first = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1
                               ? QChar::surrogateToUcs4(trimmed.at(0), trimmed.at(1))
                               : trimmed.at(0).unicode();
    // Upper-cases a string, not a single character, because the result can be longer: "ß" becomes
    // "SS".
    return QString::fromUcs4(&first, 1).toUpper();
}

std::optional<QImage> decodeAvatar(const QByteArray& bytes, int maxSide,
                                   const AvatarLimits& limits) {
    if (bytes.isEmpty() || bytes.size() > limits.maxBytes) return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Has to be set before read(), which then fails for a picture needing more memory and so gives
    // nullopt.
    reader.setAllocationLimit(limits.allocationLimitMb);
    const QSize full = reader.size();
    // A format that cannot tell its size before decoding is read unscaled, as is any picture when
    // maxSide is 0 or less. With maxSide 120, a 1200x800 picture is decoded to 120x80.
    if (full.isValid() && maxSide > 0 && std::max(full.width(), full.height()) > maxSide)
        reader.setScaledSize(full.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

namespace {

// The manager photos load through, made on first use.
QNetworkAccessManager* manager() {
    // The application object owns the manager. QPointer turns null when that object deletes it, so
    // a later call makes a new one instead of using a dangling pointer.
    static QPointer<QNetworkAccessManager> m;
    if (!m) m = new QNetworkAccessManager(QCoreApplication::instance());
    return m;
}

constexpr AvatarLimits kLimits;

QCache<QString, QImage>& photoCache() {
    // Inserts use the default cost of 1, so this holds up to 64 photos and drops the least
    // recently used first.
    static QCache<QString, QImage> cache(64);
    return cache;
}

}  // namespace

ProfileAvatar::ProfileAvatar(std::optional<QString> photoUrl, const QString& name, double size,
                             QWidget* parent)
    : QWidget(parent), m_initial(avatarInitial(name)), m_size(size) {
    setFixedSize(QSize(qRound(size), qRound(size)));
    hideFromAccessibility(this);
    if (photoUrl) load(*photoUrl);
}

ProfileAvatar::~ProfileAvatar() {
    // The load stops with the avatar, without calling back into it.
    if (m_reply) {
        // abort() emits finished at once, so the disconnect must come first or the handler would
        // run during destruction.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QSize ProfileAvatar::sizeHint() const {
    return QSize(qRound(m_size), qRound(m_size));
}

void ProfileAvatar::load(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return;
    if (QImage* cached = photoCache().object(url.toString())) {
        // The cache owns the pointed-to image and may evict it later, so the avatar keeps its own
        // QImage, which shares the pixels.
        m_photo = *cached;
        m_state = State::photo;
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // Limits the time without any data moving, not the length of the whole download.
    request.setTransferTimeout(kLimits.timeoutMs);
    m_reply = manager()->get(request);
    m_state = State::loading;
    const qint64 cap = kLimits.maxBytes;
    connect(m_reply, &QNetworkReply::downloadProgress, this,
            [this, cap](qint64 received, qint64 total) {
                // The total is -1 when the server sends no length, so the received count is tested
                // too. Aborting leads to the finished handler with an error, and so to the
                // initial.
                if (m_reply && (received > cap || total > cap)) m_reply->abort();
            });
    connect(m_reply, &QNetworkReply::finished, this, [this, key = url.toString()] {
        QNetworkReply* reply = m_reply;
        // Cleared first so that the destructor no longer touches this reply. It is released with
        // deleteLater because its own signal is still being delivered.
        m_reply = nullptr;
        if (!reply) return;
        reply->deleteLater();
        std::optional<QImage> image;
        // Redirects can change the address, so the final scheme is checked as well. Reading one
        // byte past the cap lets decodeAvatar reject an oversized body instead of decoding a
        // cut-off one. An avatar of size 40 asks for at most 120 pixels on the longer side.
        if (reply->error() == QNetworkReply::NoError &&
            reply->url().scheme() == QLatin1String("https"))
            image = decodeAvatar(reply->read(kLimits.maxBytes + 1),
                                 static_cast<int>(std::ceil(m_size * 3)), kLimits);
        if (image) {
            // Keyed by the requested address, not the redirected one, so the lookup in load finds
            // it. The cache takes ownership of the new image.
            photoCache().insert(key, new QImage(*image));
            m_photo = *image;
            m_state = State::photo;
        } else {
            m_state = State::initial;
        }
        update();
    });
}

void ProfileAvatar::paintEvent(QPaintEvent*) {
    const theme::Palette& c = FocusContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_state == State::loading) return;  // nothing while it loads
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    p.save();
    p.setClipPath(circle);
    if (m_state == State::photo) {
        // Scales the photo to cover the widget and centres it: 200x100 in a 40x40 avatar becomes
        // 80x40 at x = (40 - 80) / 2 = -20, and the clip cuts 20 pixels from each side.
        const QSizeF scaled = QSizeF(m_photo.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                            scaled.width(), scaled.height());
        p.drawImage(target, m_photo);
    } else {
        p.fillRect(rect(), c.sunken);
        // The initial fills the inner area (insets of a fifth), keeping its proportions.
        const double inset = m_size / 5;
        const QRectF inner = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        const theme::TextStyle& style = theme::FocusType::titleLg();
        // The floor of 1 keeps the division below defined for a glyph without width.
        const double w = std::max(1.0, textWidth(style, m_initial));
        const double h = style.lineHeight;
        const double scale = std::min(inner.width() / w, inner.height() / h);
        // The origin moves to the centre before scaling, so drawing from (-w/2, -h/2) stays
        // centred at any scale.
        p.translate(inner.center());
        p.scale(scale, scale);
        drawTextLine(p, style, m_initial, QPointF(-w / 2, -h / 2), c.inkSoft);
    }
    p.restore();
    // In sunlight the filled circle gets its `edge` outline (transparent elsewhere).
    if (c.edge.alpha() > 0) {
        p.setPen(QPen(c.edge, 1.5));
        p.setBrush(Qt::NoBrush);
        // The inset is half the 1.5 pen width, which keeps the whole stroke inside the widget.
        p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

}  // namespace quill::ui
