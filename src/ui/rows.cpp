/*
 * Composes labels, icons and buttons into the rows, cards and bars of list-like screens, mostly
 * inside constructors. A widget added to a layout installed on its parent becomes that parent's
 * child, so the widgets handed in live and die with the row, card or bar that takes them. NavRow
 * depends on ListRow's constructor having made the layout that it then fills through row().
 * Colours come as pointers to Palette members or are looked up while painting, so no colour value
 * is stored here. The chip and the badge measure and draw with one text style, which keeps their
 * size hints in step with what they paint.
 */
#include "ui/rows.h"

#include "theme/focus_context.h"
#include "ui/accessibility.h"
#include "ui/buttons.h"
#include "ui/kit_texts.h"
#include "ui/layout_builder.h"
#include "ui/text_paint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quill::ui {

using theme::FocusContext;
using theme::Palette;
namespace type = theme::FocusType;

ListGroup::ListGroup(const QList<QWidget*>& children, bool forceBorder, QWidget* parent)
    : Surface(24, parent) {
    setForceBorder(forceBorder);
    m_column = columnLayout(this, kStyleSpacing);
    m_column->setSpacing(1);  // the divider slots
    for (QWidget* child : children) addRow(child);
}

void ListGroup::addRow(QWidget* row) {
    m_column->addWidget(row);
}

int ListGroup::dividerCount() const {
    // An empty group has a count of 0, which would give -1 without the floor.
    return std::max(0, m_column->count() - 1);
}

void ListGroup::paintEvent(QPaintEvent* event) {
    Surface::paintEvent(event);
    QPainter p(this);
    const QColor line = FocusContext::c(this).line;
    for (int i = 0; i + 1 < m_column->count(); ++i) {
        // QRect::bottom() is the last row of pixels inside the rectangle, so the gap starts one
        // below it: a row at y 0 with height 48 has bottom 47, and its divider fills y 48. The
        // loop stops before the last row, which has no neighbour below.
        const QRect a = m_column->itemAt(i)->geometry();
        p.fillRect(QRectF(0, a.bottom() + 1, width(), 1), line);
    }
}

ListRow::ListRow(const QList<QWidget*>& children, std::function<void()> onTap,
                 std::optional<QMargins> insets, std::optional<QString> semanticLabel,
                 QWidget* parent)
    : Pressable(parent) {
    setDimWhenDisabled(false);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(insets.value_or(QMargins(16, 12, 16, 12)));
    m_row->setSpacing(12);
    for (QWidget* child : children) m_row->addWidget(child, 0, Qt::AlignVCenter);
    if (semanticLabel) setSemanticLabel(*semanticLabel);
    setRowTap(std::move(onTap));
}

// May be called again to switch a row between inert and tappable; an empty function brings the
// minimum height back. The height is set first because onTap can't be tested once it has been
// moved from.
void ListRow::setRowTap(std::function<void()> onTap) {
    // Only an inert row has the 48 minimum.
    setMinimumHeight(onTap ? 0 : 48);
    setOnTap(std::move(onTap));
}

TextCol::TextCol(const QString& title, std::optional<QString> subtitle, QWidget* parent)
    : QWidget(parent) {
    auto* column = ui::columnLayout(this, 2);
    column->addWidget(new KitLabel(title, type::bodyStrong(), &Palette::ink));
    if (subtitle) column->addWidget(new KitLabel(*subtitle, type::caption(), &Palette::inkSoft));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Starts as an empty, inert ListRow and fills it from left to right: icon, texts, value, chevron.
// The action is handed over last, since the chevron test still needs onTap before it is moved.
NavRow::NavRow(std::optional<FocusIcons> icon, const QString& title,
               std::optional<QString> subtitle, std::optional<QString> value,
               std::function<void()> onTap, QWidget* parent)
    : ListRow({}, {}, std::nullopt, std::nullopt, parent) {
    if (icon) row()->addWidget(new FocusIcon(*icon, 24, std::nullopt), 0, Qt::AlignVCenter);
    auto* text = new TextCol(title, subtitle);
    if (value) {
        // Title column and value share what is left in two equal halves.
        auto* v = new KitLabel(*value, type::body(), &Palette::inkSoft);
        v->setAlignment(Qt::AlignRight);
        // Ignored drops the width each text would ask for, so equal stretch alone decides: with
        // 200 pixels left beside the icon, chevron and gaps, title and value get 100 each, however
        // long either is. This replaces the policy TextCol set for itself.
        QSizePolicy half(QSizePolicy::Ignored, QSizePolicy::Preferred);
        half.setHorizontalStretch(1);
        half.setHeightForWidth(true);
        text->setSizePolicy(half);
        v->setSizePolicy(half);
        row()->addWidget(text, 1, Qt::AlignVCenter);
        row()->addWidget(v, 1, Qt::AlignVCenter);
    } else {
        row()->addWidget(text, 1, Qt::AlignVCenter);
    }
    if (onTap) {
        auto* chevron = new FocusIcon(FocusIcons::chevron, 24, std::nullopt);
        chevron->setColorRole(&Palette::inkSoft);
        row()->addWidget(chevron, 0, Qt::AlignVCenter);
        m_chevron = true;
    }
    setSemanticLabel(title);
    setRowTap(std::move(onTap));
}

SectionLabel::SectionLabel(const QString& text, QWidget* parent)
    : KitLabel(text, type::kindLabel(), &Palette::inkSoft, parent) {
    setAccessibleRole(this, QAccessible::Heading);
}

FocusCard::FocusCard(const QList<QWidget*>& children, double gap, double inset, QWidget* parent)
    : Surface(24, parent) {
    m_column = new QVBoxLayout(this);
    // Layout margins are whole pixels, so a fraction is cut off: an inset of 12.5 gives 12. The
    // gap is treated the same way.
    const int i = static_cast<int>(inset);
    m_column->setContentsMargins(i, i, i, i);
    m_column->setSpacing(static_cast<int>(gap));
    for (QWidget* child : children) addChild(child);
}

void FocusCard::addChild(QWidget* child) {
    m_column->addWidget(child);
}

Fact::Fact(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
    auto* column = ui::columnLayout(this);
    auto* caption = new KitLabel(label, type::caption(), &Palette::inkSoft);
    auto* number = new KitLabel(value, type::numeralMd(), &Palette::ink);
    number->setMaxLines(1);
    // With both labels hidden, assistive technology gets the joined name set on the widget below:
    // label "Distance" and value "5" are announced once, as "Distance 5".
    hideFromAccessibility(caption);
    hideFromAccessibility(number);
    column->addWidget(caption, 0, Qt::AlignLeft);
    column->addWidget(number, 0, Qt::AlignLeft);
    setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(label + QLatin1Char(' ') + value);
}

TagChip::TagChip(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(text);
}

QSize TagChip::sizeHint() const {
    // The 18 and the 4 are twice the text offset (9, 2) used in paintEvent; change them together
    // or the text sits off centre. A text 30.2 wide gives 31 + 18 = 49.
    return QSize(static_cast<int>(std::ceil(textWidth(type::micro(), m_text))) + 18,
                 static_cast<int>(type::micro().lineHeight) + 4);
}

void TagChip::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    paintBox(p, rect(), height() / 2.0, QColor(), c.lineStrong, 1);
    drawTextLine(p, type::micro(), m_text, QPointF(9, 2), c.inkSoft);
}

QString CountBadge::countText(int count) {
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

CountBadge::CountBadge(int count, const QString& semanticLabel, QWidget* parent)
    : QWidget(parent), m_text(countText(count)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(semanticLabel);
}

QSize CountBadge::sizeHint() const {
    const int w = static_cast<int>(std::ceil(textWidth(type::micro(), m_text))) + 14;
    // The least width equals the height, and corners of half the height then make a circle. A text
    // 8 wide would ask for 22 and gets 24; one 20 wide gets 34 and becomes a pill.
    return QSize(std::max(24, w), 24);
}

void CountBadge::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    paintBox(p, rect(), height() / 2.0, c.focus, c.edge, 1.25);
    // Measured again because the minimum width can leave more room than the text needs: in a badge
    // 24 wide, a text 8 wide starts at x 8.
    const double w = textWidth(type::micro(), m_text);
    drawTextLine(p, type::micro(), m_text, QPointF((width() - w) / 2, (height() - 16) / 2.0),
                 c.onLamp);
}

TopBar::TopBar(std::optional<QString> title, const QList<QWidget*>& actions,
               std::function<void()> onBack, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    auto* back = new IconAction(FocusIcons::back, kit_text::back(),
                                onBack ? std::move(onBack) : std::function<void()>([] {}));
    row->addWidget(back);
    row->addSpacing(4);
    if (title) {
        auto* heading = new KitLabel(*title, type::title(), &Palette::ink);
        heading->setMaxLines(1);
        // The heading asks for no width and takes what the back button and the actions leave, so a
        // long title can't widen the bar or push the actions out.
        heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setAccessibleRole(heading, QAccessible::Heading);
        row->addWidget(heading, 1);
    } else {
        // Without a title, the stretch still holds the actions at the right edge.
        row->addStretch(1);
    }
    for (QWidget* action : actions) row->addWidget(action);
}

ScreenHeader::ScreenHeader(const QString& title, QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 0);
    auto* heading = new KitLabel(title, type::titleLg(), &Palette::ink);
    heading->setMaxLines(1);
    // The title gives way to the trailing control here too, as in TopBar.
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAccessibleRole(heading, QAccessible::Heading);
    row->addWidget(heading, 1);
    if (trailing) row->addWidget(trailing);
}

// Unlike the two bars above, it has no fixed height: its children and the margins decide it.
Footer::Footer(const QList<QWidget*>& children, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(4);
    for (QWidget* child : children) column->addWidget(child);
}

}  // namespace quill::ui
