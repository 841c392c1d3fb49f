/*
 * Builds and paints the editor's widgets: the period list with its rows, folds, cards, kind chips
 * and a text field that commits when editing ends. PeriodList::setTimeline() feeds each timeline
 * period to a reused PeriodRow, which stores ready-made strings and repaints only when something
 * shown has changed. Rows and chips draw the same kind mark, a bar whose height comes from
 * kindBarHeight(). Taps and committed texts leave through callbacks, so no widget here edits a
 * document itself. Colours are looked up from the focus context at each paint.
 */
#include "features/editor/editor_views.h"

#include "l10n/l10n.h"
#include "theme/focus_context.h"
#include "theme/theme.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/focus_icons.h"
#include "ui/input.h"
#include "ui/kit_paint.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/text_paint.h"
#include "util/format.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quill::features::editor {

using theme::FocusContext;
using theme::Palette;

namespace {

// The share of the mark's full height that a kind's bar fills. Any kind not named here, "custom"
// among them, gets 0.8.
double kindWeight(const std::string& kind) {
    if (kind == "focus") return 1.0;
    if (kind == "short-break" || kind == "long-break") return 0.42;
    if (kind == "transition") return 0.3;
    return 0.8;
}

// Draws one line from the box's left edge, shortened to the box's width and centred by the style's
// line height.
void drawText(QPainter& p, const QRectF& box, const QString& text, const theme::TextStyle& style,
              const QColor& color, Qt::Alignment) {
    const QString shown = ui::elideText(style, text, box.width());
    ui::drawTextLine(p, style, shown,
                     QPointF(box.left(), box.top() + (box.height() - style.lineHeight) / 2), color);
}

double textWidth(const QString& text, const theme::TextStyle& style) {
    return ui::textWidth(style, text);
}

}  // namespace

// In a mark 24 high, focus fills 24, a break 10 (10.08 rounded), a transition 7 and any other kind
// 19. In the chip's mark of 18 these are 18, 8, 5 and 14.
int kindBarHeight(const std::string& kind, double height) {
    return static_cast<int>(std::lround(kindWeight(kind) * height));
}

const std::vector<std::string>& periodKinds() {
    static const std::vector<std::string> kinds = {"focus", "short-break", "long-break",
                                                   "transition", "custom"};
    return kinds;
}

// ---- PeriodRow

PeriodRow::PeriodRow(QWidget* parent) : Pressable(parent) {
    setMinimumHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setDimWhenDisabled(false);
}

// Texts are formatted before the comparison, so a change that does not alter what is shown costs
// no repaint. A new language does show up, since the formatted strings then differ.
void PeriodRow::setPeriod(const l10n::AppLocalizations& t, const engine::Period& period,
                          bool selected) {
    const auto* texts = &t;
    QString name = l10n::periodName(QString::fromStdString(period.kind),
                                    QString::fromStdString(period.label), texts);
    // Only a period with a round total gets the suffix, and a missing round number counts as 1.
    if (period.of) name += texts->editorRoundSuffix(period.round.value_or(1), *period.of);
    const QString cues = period.cues.empty()
                             ? QString()
                             : texts->editorCueCount(static_cast<int64_t>(period.cues.size()));
    const QString length = util::fmtDuration(static_cast<double>(period.duration));
    // Each value that paintEvent() reads has to be part of this test. A new one left out would
    // keep its old look until some other value changed.
    const bool same = name == m_name && cues == m_cues && length == m_length &&
                      m_kind == period.kind && m_color == period.color && m_selected == selected;
    if (same) return;
    m_name = name;
    m_cues = cues;
    m_length = length;
    m_kind = period.kind;
    m_color = period.color;
    m_selected = selected;
    setSemanticLabel(m_name + QStringLiteral(", ") + m_length);
    ui::setAccessibleSelected(this, selected);
    update();
}

void PeriodRow::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_selected) p.fillRect(rect(), c.raised);
    const double left = 16, right = width() - 16.0;
    // The mark: a 12 x 24 box with the kind's bar at its bottom.
    const int bar = kindBarHeight(m_kind, 24);
    // In a row 48 high the mark spans 12 to 36. A break's bar of 10 starts at 26, so bars of every
    // kind stand on the same base line.
    const double markTop = (height() - 24) / 2.0;
    const QColor fill = theme::PaletteKinds::period(c, m_kind, m_color).fill;
    ui::paintBox(p, QRectF(left, markTop + 24 - bar, 12, bar), 3, fill, QColor(), 0);
    // The length at the end, then the cue count, then the name filling the rest.
    const auto& numeral = theme::FocusType::numeralSm();
    // Layout runs from the right: `end` is the edge still free, and it moves left past the length
    // and, when there is one, the cue count. The 2 extra pixels leave slack over the measured
    // width.
    const double lengthWidth = textWidth(m_length, numeral) + 2;
    double end = right - lengthWidth;
    ui::drawTextLine(p, numeral, m_length, QPointF(end, (height() - numeral.lineHeight) / 2.0),
                     c.ink);
    end -= 12;
    if (!m_cues.isEmpty()) {
        const auto& caption = theme::FocusType::caption();
        const double w = textWidth(m_cues, caption) + 2;
        drawText(p, QRectF(end - w, 0, w, height()), m_cues, caption, c.inkSoft, Qt::AlignLeft);
        end -= w + 12;
    }
    // The row's 16 px margin, the 12 px mark and a 12 px gap put the name at 40. In a very narrow
    // row the width is held at zero instead of going negative.
    const double nameLeft = left + 12 + 12;
    drawText(p, QRectF(nameLeft, 0, std::max(0.0, end - nameLeft), height()), m_name,
             theme::FocusType::body(), c.ink, Qt::AlignLeft);
}

// ---- PeriodList

PeriodList::PeriodList(QWidget* parent) : Surface(24, parent) {
    // The gap of 1 leaves room for the separator that paintEvent() draws between two rows.
    m_column = ui::columnLayout(this, 1);
}

// Rows are kept from call to call; only the difference in number is deleted from or added at the
// end. Going from 8 periods to 6 deletes the last two rows and refills the other six.
void PeriodList::setTimeline(const l10n::AppLocalizations& texts, const engine::Timeline& timeline,
                             std::optional<int> selected, std::function<void(int)> onSelect) {
    m_onSelect = std::move(onSelect);
    const size_t n = timeline.periods.size();
    while (m_rows.size() > n) {
        PeriodRow* row = m_rows.back();
        m_rows.pop_back();
        m_column->removeWidget(row);
        delete row;
    }
    while (m_rows.size() < n) {
        auto* row = new PeriodRow(this);
        m_column->addWidget(row);
        m_rows.push_back(row);
    }
    for (size_t i = 0; i < n; ++i) {
        const auto& period = timeline.periods[i];
        PeriodRow* row = m_rows[i];
        // The highlight goes by position in the timeline while a tap reports period.index, so both
        // must number the periods alike.
        row->setPeriod(texts, period, selected && *selected == static_cast<int>(i));
        if (m_onSelect) {
            const int index = period.index;
            // The handler looks up m_onSelect when the tap comes and captures only the index. It
            // is set again on each call because a reused row may now stand for another period.
            row->setOnTap([this, index] {
                if (m_onSelect) m_onSelect(index);
            });
        } else {
            row->setOnTap({});
        }
    }
}

void PeriodList::paintEvent(QPaintEvent* event) {
    Surface::paintEvent(event);
    QPainter p(this);
    const QColor line = FocusContext::c(this).line;
    for (int i = 0; i + 1 < m_column->count(); ++i) {
        const QRect a = m_column->itemAt(i)->geometry();
        // QRect::bottom() is the last pixel row inside the rectangle, so a row at 0 with height 48
        // has bottom 47 and its line falls on 48. The loop stops before the last row, which gets
        // no line.
        p.fillRect(QRectF(0, a.bottom() + 1, width(), 1), line);
    }
}

// ---- Fold

namespace {

// The chevron turned a quarter: down while closed, up while open.
class FoldChevron : public QWidget {
public:
    explicit FoldChevron(bool open, QWidget* parent = nullptr) : QWidget(parent), m_open(open) {
        setFixedSize(24, 24);
        ui::hideFromAccessibility(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moving the origin to the centre of the 24 px box makes the icon turn in place. Without
        // the two translations it would swing around the top left corner and out of the widget.
        p.translate(12, 12);
        p.rotate(m_open ? -90 : 90);
        p.translate(-12, -12);
        ui::paintIcon(p, ui::FocusIcons::chevron, QPointF(0, 0), 24, FocusContext::c(this).inkSoft);
    }

private:
    bool m_open;
};

}  // namespace

// Takes over the rows in either state: an open fold lays them out, a closed one deletes them at
// once. A caller must therefore not use its row pointers after building a closed fold. Header,
// summary and chevron are also built for the state given here.
Fold::Fold(const QString& title, const QString& summary, bool open, std::function<void()> onToggle,
           const QList<QWidget*>& rows, QWidget* info, QWidget* parent)
    : QWidget(parent), m_open(open) {
    auto* column = ui::columnLayout(this, 12);
    m_head = new ui::Pressable();
    m_head->setMinimumHeight(48);
    m_head->setOnTap(std::move(onToggle));
    // The summary is part of the spoken label only while closed, matching the label that is
    // visible then.
    m_head->setSemanticLabel(open ? title : title + QLatin1Char('\n') + summary);
    ui::setAccessibleExpanded(m_head, open);
    auto* headRow = ui::rowLayout(m_head, 8);
    auto* texts = new QWidget();
    auto* textColumn = ui::columnLayout(texts, 2);
    textColumn->addWidget(new ui::KitLabel(title, theme::FocusType::bodyStrong(), &Palette::ink));
    if (!open) {
        m_summary = new ui::KitLabel(summary, theme::FocusType::caption(), &Palette::inkSoft);
        textColumn->addWidget(m_summary);
    }
    headRow->addWidget(texts, 1);
    if (info) headRow->addWidget(info);
    headRow->addWidget(new FoldChevron(open));
    column->addWidget(m_head);
    if (open) {
        for (QWidget* row : rows) column->addWidget(row);
    } else {
        for (QWidget* row : rows) delete row;
    }
}

// ---- Card

QWidget* makeCard(bool inSheet, const QList<QWidget*>& rows) {
    if (!inSheet) return new ui::FocusCard(rows);
    auto* column = new QWidget();
    auto* layout = ui::columnLayout(column, 10);
    for (QWidget* row : rows) layout->addWidget(row);
    return column;
}

// ---- KindChip

KindChip::KindChip(const std::string& kind, const QString& label, bool chosen,
                   std::function<void()> onTap, QWidget* parent)
    : Pressable(parent), m_kind(kind), m_label(label), m_chosen(chosen) {
    setOnTap(std::move(onTap));
    setSemanticLabel(label);
    ui::setAccessibleSelected(this, chosen);
    setMinimumHeight(36);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize KindChip::sizeHint() const {
    // Left padding 8, bar 14, gap 8, the text, right padding 12, and 4 for the ring margin. A text
    // 50 wide gives 96 and a hint of 100. Painting takes off the 4 px margin and 42 px around the
    // label, which leaves it 54. These sums and the offsets in paintEvent() must change together.
    const double w = 8 + 14 + 8 + textWidth(m_label, theme::FocusType::label()) + 12 + 4;
    return {static_cast<int>(std::ceil(w)) + 4, 40};
}

void KindChip::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // 2 px kept free on every side for the chosen ring.
    const QRectF chip = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (m_chosen) {
        // The ring lies 1 px outside the chip, within the margin kept free. At a widget height of
        // 40 the chip is 36 high and the ring 38, so choosing a chip does not change its size.
        const QRectF ring = chip.adjusted(-1, -1, 1, 1);
        ui::paintBox(p, ring, ring.height() / 2, QColor(), c.ink, 2);
    }
    ui::paintBox(p, chip.adjusted(1.5, 1.5, -1.5, -1.5), chip.height() / 2, c.surface, c.line, 1.5);
    const int bar = kindBarHeight(m_kind, 18);
    const double boxTop = chip.top() + (chip.height() - 18) / 2;
    ui::paintBox(p, QRectF(chip.left() + 8, boxTop + 18 - bar, 14, bar), 2,
                 theme::PaletteKinds::kind(c, m_kind).fill, QColor(), 0);
    drawText(p, QRectF(chip.left() + 30, chip.top(), chip.width() - 42, chip.height()), m_label,
             theme::FocusType::label(), c.ink, Qt::AlignLeft);
}

// ---- CommitField

CommitField::CommitField(const QString& label, const std::optional<QString>& value,
                         std::function<void(const std::optional<QString>&)> onCommit,
                         const QString& hint, int lines,
                         std::function<std::optional<QString>(const QString&)> validate,
                         QWidget* parent)
    : QWidget(parent),
      m_value(value.value_or(QString())),
      m_onCommit(std::move(onCommit)),
      m_validate(std::move(validate)) {
    auto* column = ui::columnLayout(this, 6);
    m_input = new ui::FocusInput({.hint = hint, .lines = lines});
    m_input->setText(m_value);
    column->addWidget(new ui::Field(label, m_input));
    m_error = new ui::KitLabel(QString(), theme::FocusType::caption(), &Palette::error);
    m_error->hide();
    column->addWidget(m_error);
    // Only a single-line editor commits on Return. With any other editor, leaving the field is
    // what commits.
    if (auto* line = qobject_cast<QLineEdit*>(m_input->editor())) {
        connect(line, &QLineEdit::returnPressed, this, [this] { submit(); });
    }
    m_input->editor()->installEventFilter(this);
}

// Leaving the editor submits its text. The event is then passed to the base class, so the editor
// still handles its own loss of focus.
bool CommitField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_input->editor() && event->type() == QEvent::FocusOut) submit();
    return QWidget::eventFilter(watched, event);
}

void CommitField::submit() {
    const QString text = m_input->text().trimmed();
    // Return followed by leaving the field submits twice; the second call stops here because
    // m_value already holds the text.
    if (text == m_value) return;
    m_errorText.reset();
    // Empty text skips the validator and is committed as "no value". A rejected text leaves
    // m_value alone, so the next submit checks it again.
    if (!text.isEmpty() && m_validate) m_errorText = m_validate(text);
    m_error->setVisible(m_errorText.has_value());
    m_error->setText(m_errorText.value_or(QString()));
    if (m_errorText) return;
    // The value is stored before the callback runs, so a loss of focus caused by the callback
    // finds nothing new to commit.
    m_value = text;
    if (m_onCommit) m_onCommit(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}

bool CommitField::isClean() const {
    // The raw text is compared here, not the trimmed one, so "Tea " beside a committed "Tea" does
    // not count as clean.
    return !m_errorText && m_input->text() == m_value;
}

// ---- Rows

QWidget* titledRow(const QString& title, const std::optional<QString>& caption, QWidget* control,
                   int minHeight, QWidget* info) {
    auto* row = new QWidget();
    row->setMinimumHeight(minHeight);
    auto* layout = ui::rowLayout(row, 8);
    // The text column takes the spare width, which pushes info and control to the end of the row.
    // Either may be null and then takes no place.
    layout->addWidget(new ui::TextCol(title, caption), 1);
    if (info) layout->addWidget(info);
    if (control) layout->addWidget(control);
    return row;
}

}  // namespace quill::features::editor
