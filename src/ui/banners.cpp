/*
 * Draws and lays out an error notice, the art for empty screens and a tiled icon, reading colours
 * from the palette at paint time. The notice's height query, resize handler and painter all go
 * through layoutFor, so its height, its child widgets and its painted icon agree for a given
 * width. The art is tables of shapes on a 160 by 128 grid, painted in table order, with parsed
 * paths kept in one cache for all instances. EmptyNote and EmptyState combine it with text and
 * choose which widget carries the accessible name.
 */
#include "ui/banners.h"

#include "theme/focus_context.h"
#include "ui/accessibility.h"
#include "ui/buttons.h"
#include "ui/kit_texts.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/path_data.h"
#include "ui/scroll_area.h"
#include "ui/text_paint.h"

#include <QHash>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quill::ui {

using theme::FocusContext;
using theme::Palette;
namespace type = theme::FocusType;

// ---- AlertBanner

bool alertActionBeside(double offered, double actionWidth, double textScale) {
    // At a text scale of 1 with 340 offered, an action label 140 wide just fits, as 340 - 180 is
    // 160; at 141 the action goes below the message.
    return offered - (actionWidth + 40) >= 160 * textScale;
}

// Without an action label no button is made and `onAction` is dropped. The accessible name joins
// message and action, so the banner's own node carries both.
AlertBanner::AlertBanner(const QString& message, FocusIcons icon,
                         std::optional<QString> actionLabel, std::function<void()> onAction,
                         QWidget* parent)
    : QWidget(parent), m_icon(icon) {
    m_message = new KitLabel(message, type::label(), &Palette::error, this);
    if (actionLabel) {
        m_action = new QuietButton(*actionLabel, std::move(onAction), this);
        m_action->setContentColor(&Palette::error);
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleRole(this, QAccessible::AlertMessage);
    setAccessibleName(actionLabel ? message + QLatin1Char('\n') + *actionLabel : message);
}

AlertBanner::Layout AlertBanner::layoutFor(double width) const {
    Layout l;
    auto messageRow = [&](double left, double top, double rowWidth) {
        // The icon takes 20 and the gap 12, hence 32. The text keeps a width of at least 1 in a
        // very narrow banner, and the row is never lower than the icon.
        const double textWidth = std::max(1.0, rowWidth - 32);
        const double h = std::max(
            20.0, static_cast<double>(m_message->heightForWidth(static_cast<int>(textWidth))));
        l.icon = QRectF(left, top + (std::min(h, 20.0) == h ? (h - 20) / 2 : 0), 20, 20);
        l.message = QRectF(left + 32, top, textWidth, h);
        return h;
    };
    if (!m_action) {
        l.height = messageRow(16, 12, width - 32) + 24;
        return l;
    }
    // The right inset is only 4, because QuietButton has 12 of padding of its own, which puts its
    // label about 16 from the edge.
    const double offered = width - 16 - 4;
    const QSize actionSize = m_action->sizeHint();
    // QuietButton keeps its accessible name equal to its label, so this measures the bare text
    // without the padding that sizeHint adds.
    const double labelWidth = textWidth(type::label(), m_action->accessibleName());
    l.beside = alertActionBeside(offered, labelWidth);
    if (l.beside) {
        const double aw = actionSize.width();
        // The taller of message and action sets the row height and the other is centred in it. A
        // 20-high message beside a 48-high action moves down to 18, and the banner is 56 high.
        const double h = messageRow(16, 4, offered - aw);
        const double rowH = std::max<double>(h, actionSize.height());
        l.message.moveTop(4 + (rowH - h) / 2);
        l.icon.moveTop(l.message.top() + (std::min(h, 20.0) == h ? (h - 20) / 2 : 0));
        l.action =
            QRectF(width - 4 - aw, 4 + (rowH - actionSize.height()) / 2, aw, actionSize.height());
        l.height = rowH + 8;
    } else {
        // Stacked, the message gets width - 32, as in a banner with no action, and the button goes
        // below it at the right. A 20-high message and a 48-high action give 12 + 20 + 48 + 4 =
        // 84.
        const double h = messageRow(16, 4 + 8, offered - 12);
        const double aw = std::min<double>(actionSize.width(), offered);
        l.action = QRectF(width - 4 - aw, 4 + 8 + h, aw, actionSize.height());
        l.height = 4 + 8 + h + actionSize.height() + 4;
    }
    return l;
}

QSize AlertBanner::sizeHint() const {
    return QSize(360, heightForWidth(360));
}

int AlertBanner::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(layoutFor(width).height));
}

// Only this handler sets m_beside and the children's geometry, so actionBeside() is false until
// the first resize event. toAlignedRect rounds outwards, so fractional sizes do not cut the text.
void AlertBanner::resizeEvent(QResizeEvent*) {
    const Layout l = layoutFor(width());
    m_beside = l.beside;
    m_message->setGeometry(l.message.toAlignedRect());
    if (m_action) m_action->setGeometry(l.action.toAlignedRect());
}

void AlertBanner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    announce(this);
}

void AlertBanner::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    // `edge` outlines the filled box in sunlight, where the fill equals the page.
    paintBox(p, rect(), 12, c.errorContainer, c.edge, 1.5);
    const Layout l = layoutFor(width());
    paintIcon(p, m_icon, l.icon.topLeft(), 20, c.error);
}

// ---- EmptyArt

namespace {

// One drawing step. An ellipse or rect is placed by x, y, w and h, and only a rect uses radius; a
// path takes its coordinates from `path` alone. Fill and stroke are names for artColor, null skips
// that pass, and opacity applies to both.
struct ArtShape {
    const char* kind;
    const char* path;
    double x, y, w, h, radius, strokeWidth, opacity;
    const char* fill;
    const char* stroke;
};

const ArtShape kBackground[] = {
    {"ellipse", "", 22, 8, 116, 108, 0, 0, 0.14, "lamp", nullptr},
    {"ellipse", "", 40, 107, 80, 10, 0, 0, 0.1, "onLamp", nullptr},
    {"path", "M26 27L27.96 32.04L33 34L27.96 35.96L26 41L24.04 35.96L19 34L24.04 32.04Z", 0, 0, 0,
     0, 0, 0, 1, "dusk", nullptr},
    {"path", "M136 80L137.68 84.32L142 86L137.68 87.68L136 92L134.32 87.68L130 86L134.32 84.32Z", 0,
     0, 0, 0, 0, 0, 1, "sea", nullptr},
    {"ellipse", "", 128.5, 24.5, 7, 7, 0, 1.5, 1, nullptr, "sea"},
    {"ellipse", "", 31.5, 95.5, 5, 5, 0, 0, 0.6, "dusk", nullptr},
    {"ellipse", "", 15.5, 63.5, 5, 5, 0, 1.5, 1, nullptr, "lamp"},
};

// Order matters, as later faces cover earlier ones. The opening is painted in clay, then tinted by
// the same outline in onLamp at 0.3.
const ArtShape kBox[] = {
    {"path", "M46 60L80 48L70 30L34 42Z", 0, 0, 0, 0, 0, 0, 1, "lamp", nullptr},
    {"path", "M80 48L114 60L126 44L92 32Z", 0, 0, 0, 0, 0, 0, 0.85, "clay", nullptr},
    {"path", "M46 60L80 48L114 60L80 72Z", 0, 0, 0, 0, 0, 0, 1, "clay", nullptr},
    {"path", "M46 60L80 48L114 60L80 72Z", 0, 0, 0, 0, 0, 0, 0.3, "onLamp", nullptr},
    {"path", "M46 60L80 72L80 106L46 94Z", 0, 0, 0, 0, 0, 0, 1, "lamp", nullptr},
    {"path", "M80 72L114 60L114 94L80 106Z", 0, 0, 0, 0, 0, 0, 1, "clay", nullptr},
};

// The first rectangle is the card's shadow, the same size moved by 4 and 6. Card, bar and the
// 36-wide icon painted at x = 60 are all centred on 78.
const ArtShape kCard[] = {
    {"rect", "", 52, 38, 60, 64, 12, 0, 0.08, "onLamp", nullptr},
    {"rect", "", 48, 32, 60, 64, 12, 1.5, 1, "surface", "line"},
    {"rect", "", 62, 82, 32, 4, 2, 0, 1, "line", nullptr},
};

QHash<QString, QPainterPath>& shapePaths() {
    static QHash<QString, QPainterPath> cache;
    return cache;
}

// An unknown name gives inkSoft without any error, so a new token in the tables needs its own line
// here.
QColor artColor(const Palette& c, const char* token) {
    const QString t = QString::fromLatin1(token);
    if (t == "lamp") return c.lamp;
    if (t == "clay") return c.clay;
    if (t == "ink") return c.ink;
    if (t == "dusk") return c.dusk;
    if (t == "sea") return c.sea;
    if (t == "rose") return c.rose;
    if (t == "onRose") return c.onRose;
    if (t == "onLamp") return c.onLamp;
    if (t == "surface") return c.surface;
    if (t == "line") return c.line;
    if (t == "focus") return c.focus;
    return c.inkSoft;
}

void paintShape(QPainter& p, const Palette& c, const ArtShape& s) {
    QPainterPath path;
    const QString kind = QString::fromLatin1(s.kind);
    if (kind == "ellipse") {
        path.addEllipse(QRectF(s.x, s.y, s.w, s.h));
    } else if (kind == "rect") {
        path.addRoundedRect(QRectF(s.x, s.y, s.w, s.h), s.radius, s.radius);
    } else {
        const QString key = QString::fromLatin1(s.path);
        auto found = shapePaths().find(key);
        if (found == shapePaths().end())
            found = shapePaths().insert(key, parsePathData(s.path).path);
        path = *found;
    }
    if (s.fill) p.fillPath(path, theme::withAlpha(artColor(c, s.fill), s.opacity));
    if (s.stroke) {
        p.setPen(QPen(theme::withAlpha(artColor(c, s.stroke), s.opacity), s.strokeWidth));
        // drawPath also fills with the painter's current brush, so the brush is cleared first.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

}  // namespace

// The count is 0 before any painting, 2 after art with an icon (the background stars), and 7 once
// an open box is painted too, as two of its six shapes share a string.
int EmptyArt::parsedShapeCount() {
    return static_cast<int>(shapePaths().size());
}

EmptyArt::EmptyArt(std::optional<FocusIcons> icon, std::optional<FocusIcons> badge, double scale,
                   QWidget* parent)
    : QWidget(parent), m_icon(icon), m_badge(badge), m_scale(scale) {
    setFixedSize(QSize(qRound(160 * scale), qRound(128 * scale)));
    hideFromAccessibility(this);
}

QSize EmptyArt::sizeHint() const {
    return QSize(qRound(160 * m_scale), qRound(128 * m_scale));
}

void EmptyArt::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(width() / 160.0, width() / 160.0);
    for (const ArtShape& s : kBackground) paintShape(p, c, s);
    if (!m_icon) {
        for (const ArtShape& s : kBox) paintShape(p, c, s);
        return;
    }
    for (const ArtShape& s : kCard) paintShape(p, c, s);
    paintIcon(p, *m_icon, QPointF(60, 40), 36, c.focus);
    if (m_badge) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.rose);
        p.drawEllipse(QPointF(106, 34), 11, 11);
        paintIcon(p, *m_badge, QPointF(99, 27), 14, c.onRose);
    }
}

// ---- EmptyNote, EmptyState, HeroIcon

EmptyNote::EmptyNote(FocusIcons icon, std::optional<FocusIcons> badge, std::optional<QString> text,
                     QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);
    column->addWidget(new EmptyArt(icon, badge, 0.625), 0, Qt::AlignHCenter);
    // The note itself carries this text as its accessible name, so the visible label is hidden to
    // avoid a second node with the same words.
    if (text) {
        auto* label = new KitLabel(*text, type::body(), &Palette::inkSoft);
        label->setAlignment(Qt::AlignHCenter);
        hideFromAccessibility(label);
        column->addWidget(label);
    }
    setAccessibleRole(this, QAccessible::Grouping);
    setAccessibleName(text.value_or(kit_text::nothingYet()));
}

EmptyState::EmptyState(FocusIcons icon, std::optional<FocusIcons> badge,
                       std::optional<QString> title, std::optional<QString> body,
                       const QList<QWidget*>& actions, bool scrollable, QWidget* parent)
    : QWidget(parent) {
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 0, 28, 0);
    column->setSpacing(0);
    auto* art = new EmptyArt(icon, badge, 1.0);
    m_art = art;
    // This tests for missing optionals, so an empty but present string still leaves the art hidden
    // from accessibility.
    if (!title && !body) {
        // The art speaks only when nothing else does.
        art->setProperty("quillA11yHidden", QVariant());
        setAccessibleRole(art, QAccessible::Graphic);
        art->setAccessibleName(kit_text::nothingYet());
    }
    column->addWidget(art, 0, Qt::AlignHCenter);
    if (title) {
        column->addSpacing(20);
        auto* t = new KitLabel(*title, type::title(), &Palette::ink);
        t->setAlignment(Qt::AlignHCenter);
        column->addWidget(t);
    }
    if (body) {
        column->addSpacing(title ? 8 : 20);
        auto* b = new KitLabel(*body, type::body(), &Palette::inkSoft);
        b->setAlignment(Qt::AlignHCenter);
        column->addWidget(b);
    }
    if (!actions.isEmpty()) {
        column->addSpacing(24);
        // A button of its own width stands in the middle, under the centred words; a
        // widening one still takes the whole width.
        for (QWidget* a : actions) {
            // A PrimaryButton expands from the start. A SecondaryButton or QuietButton is centred
            // unless setExpand(true) was called beforehand, since the alignment is chosen once,
            // here.
            const bool widens = a->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
            column->addWidget(a, 0, widens ? Qt::Alignment() : Qt::AlignHCenter);
        }
    }
    auto* outer = columnLayout(this, kStyleSpacing);
    // On this path m_scroll stays null, so callers of scrollArea() must allow for that.
    if (!scrollable) {
        outer->addWidget(content);
        return;
    }
    m_scroll = new ScrollArea();
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Resizing lets `centred` fill the viewport, and the equal stretches below then centre the
    // content. When the content is taller than the viewport, the stretches shrink to nothing and
    // the view scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* centred = new QWidget();
    centred->setAutoFillBackground(false);
    auto* middle = columnLayout(centred, kStyleSpacing);
    middle->addStretch(1);
    middle->addWidget(content);
    middle->addStretch(1);
    m_scroll->setWidget(centred);
    outer->addWidget(m_scroll);
}

HeroIcon::HeroIcon(FocusIcons icon, QWidget* parent) : QWidget(parent), m_icon(icon) {
    setFixedSize(56, 56);
    hideFromAccessibility(this);
}

void HeroIcon::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    paintBox(p, rect(), 16, c.surface, c.edge, 1.5);
    paintIcon(p, m_icon, QPointF(14, 14), 28, c.ink);
}

}  // namespace quill::ui
