/*
 * Builds the widgets that show a preset and its timeline, and the frame that holds a screen's
 * content. In a row, the preset's timeline feeds the total, the strip and the play button; without
 * one the total is a dash and the strip is left out. The text view starts from the JSON document
 * instead: textOf turns it into notation, and MonoText grows to the height of that text. Widgets
 * are handed to Qt layouts and parents as they are built, which then own them.
 */
#include "features/common/shared_views.h"

#include "engine/prepare.h"
#include "engine/text.h"
#include "state/describe.h"
#include "theme/focus_context.h"
#include "ui/accessibility.h"
#include "ui/buttons.h"
#include "ui/flow_layout.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/preset_icons.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/scroll_area.h"
#include "util/format.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace quill::features::common {

using theme::FocusContext;
using theme::Palette;
namespace type = theme::FocusType;

QString totalLabel(const l10n::AppLocalizations& texts, const engine::Timeline* timeline) {
    if (!timeline) return QStringLiteral("\u2013");
    // Only a lone open period gets the open-length text. An empty timeline falls through to the
    // formatted total.
    if (timeline->periods.size() == 1 && timeline->periods.front().open)
        return texts.commonOpenLength();
    return util::fmtShort(static_cast<double>(timeline->total));
}

// ---------------------------------------------------------------------------
// ScreenWithFooter

ScreenWithFooter::ScreenWithFooter(QWidget* top, const QList<QWidget*>& children, QWidget* footer,
                                   std::optional<QColor> background, QWidget* parent)
    : QWidget(parent), m_footer(footer), m_background(background) {
    auto* column = ui::columnLayout(this);
    if (top) column->addWidget(top);

    m_scroll = new ui::ScrollArea();
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the inner widget both leave their background unfilled, so that the colour
    // painted by paintEvent shows through behind the list.
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget();
    inner->setAutoFillBackground(false);
    m_list = ui::columnLayout(inner);
    for (QWidget* child : children) m_list->addWidget(child);
    // The stretch takes up spare height, so that a short list stays at the top instead of
    // spreading out. addChild relies on it being the last item of the layout.
    m_list->addStretch(1);
    m_scroll->setWidget(inner);
    // The scroll area alone has a stretch factor, so it takes the height left by the top view and
    // the footer, and the footer stays at the bottom edge.
    column->addWidget(m_scroll, 1);

    if (footer) column->addWidget(footer);
}

void ScreenWithFooter::addChild(QWidget* child) {
    // Before the closing stretch.
    m_list->insertWidget(m_list->count() - 1, child);
}

void ScreenWithFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Without a fixed background the palette is looked up at each paint, not stored at
    // construction.
    p.fillRect(rect(), m_background.value_or(FocusContext::c(this).bg));
}

// ---------------------------------------------------------------------------
// PresetRow

PresetRow::PresetRow(const l10n::AppLocalizations& texts, const state::StoredPreset& preset,
                     std::function<void()> onTap, std::function<void()> onPlay, QWidget* parent)
    : QWidget(parent) {
    const std::optional<engine::Timeline>& timeline = preset.timeline();
    const QString name = QString::fromStdString(preset.name());
    const QString totalText = totalLabel(texts, timeline);

    QList<QWidget*> parts;
    auto* badge = new ui::PresetBadge(QString::fromStdString(preset.icon()),
                                      QString::fromStdString(preset.color()), 40);
    if (ui::presetIconOf(QString::fromStdString(preset.icon()))) {
        parts << badge;
    } else {
        // The badge has no parent yet, so nothing else would free it when the preset's icon is not
        // a known one.
        delete badge;
    }

    auto* text = new QWidget();
    auto* column = ui::columnLayout(text, 2);
    auto* title = new ui::KitLabel(name, type::bodyStrong(), &Palette::ink);
    title->setMaxLines(1);
    column->addWidget(title);
    auto* summary =
        new ui::KitLabel(state::describe(preset.definition()), type::caption(), &Palette::inkSoft);
    summary->setMaxLines(1);
    column->addWidget(summary);
    // The line depends on the group's id, not its name: a preset with an id but no name still gets
    // the line, with an empty name in it.
    if (preset.groupId()) {
        auto* group = new ui::KitLabel(
            texts.presetRowFrom(QString::fromStdString(preset.groupName().value_or(""))),
            type::caption(), &Palette::inkSoft);
        group->setMaxLines(1);
        column->addWidget(group);
    }
    if (timeline) {
        auto* strip = new ui::RhythmStrip();
        strip->setModel(
            std::make_shared<const ui::StripModel>(ui::StripModel::fromTimeline(*timeline)));
        strip->setOptions({.size = ui::StripSize::micro});
        column->addSpacing(6);
        column->addWidget(strip);
    }
    // Ignored lets the column become narrower than its longest line, so a long name cannot push
    // the total and the play button out of the row. The stretch factor set below then gives it the
    // remaining width.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    parts << text;

    auto* total = new ui::KitLabel(totalText, type::numeralSm(), &Palette::ink);
    total->setMaxLines(1);
    // The label passed to the row below already includes the total, so exposing this one as well
    // would make it heard twice.
    ui::hideFromAccessibility(total);
    parts << total;

    const QString startLabel = texts.presetStartNamed(name);
    auto* play =
        new ui::PlayButton(startLabel, timeline ? std::move(onPlay) : std::function<void()>());
    play->setTooltipText(startLabel);
    parts << play;

    auto* target = new ui::ListRow(parts, std::move(onTap), std::nullopt,
                                   name + QStringLiteral(", ") + totalText);
    auto* row = target->row();
    row->setStretchFactor(text, 1);
    // A layout item without an alignment fills its cell, while an aligned one is held to its size
    // hint. Clearing it lets the text column and its strip use the whole cell.
    for (int i = 0; i < row->count(); ++i)
        if (row->itemAt(i)->widget() == text) row->itemAt(i)->setAlignment(Qt::Alignment());

    ui::columnLayout(this)->addWidget(target);
}

// ---------------------------------------------------------------------------
// SequenceFacts

int roundCount(const engine::Timeline& timeline) {
    // Starting at 1 makes an empty timeline count as one round. Periods with counts 3, none and 5
    // give 5.
    int rounds = 1;
    for (const engine::Period& p : timeline.periods) rounds = std::max(rounds, p.of.value_or(1));
    return rounds;
}

std::vector<std::pair<QString, QString>> SequenceFacts::facts(const l10n::AppLocalizations& texts,
                                                              const engine::Timeline& timeline) {
    std::vector<std::pair<QString, QString>> out;
    out.emplace_back(texts.presetTotal(), totalLabel(texts, &timeline));
    const int rounds = roundCount(timeline);
    size_t cues = 0;
    // Cues are summed over the expanded periods. Two periods, one with a round count of 4 and
    // three cues, the other with neither, give the total, 4 rounds, 2 periods and 3 cues.
    for (const engine::Period& p : timeline.periods) cues += p.cues.size();
    if (rounds > 1) out.emplace_back(texts.presetRounds(), util::fmtRounds(rounds));
    out.emplace_back(texts.presetPeriods(), QString::number(timeline.periods.size()));
    if (cues > 0) out.emplace_back(texts.presetCues(), QString::number(cues));
    return out;
}

SequenceFacts::SequenceFacts(const l10n::AppLocalizations& texts, const engine::Timeline& timeline,
                             QWidget* parent)
    : QWidget(parent) {
    auto* flow = new ui::FlowLayout(24, 12, false, this);
    for (const auto& [label, value] : facts(texts, timeline))
        flow->addWidget(new ui::Fact(label, value));
}

// ---------------------------------------------------------------------------
// SequenceText

namespace {

// Read-only monospaced text whose height follows its content: selectable with
// the mouse and keyboard, with the standard copy menu.
class MonoText : public QTextEdit {
public:
    explicit MonoText(const QString& text) {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        // Scroll bars are not needed because the widget takes its document's full height and wraps
        // at its own width.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setAcceptRichText(false);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        QFont font(QStringLiteral("Noto Sans Mono"));
        font.setPixelSize(15);
        font.setStyleHint(QFont::Monospace);
        document()->setDefaultFont(font);
        document()->setDocumentMargin(0);
        setPlainText(text);
        // Line height 1.6 on every block.
        QTextCursor cursor(document());
        // Merging a format changes only blocks that already exist, so the text has to be set
        // before this step.
        cursor.select(QTextCursor::Document);
        QTextBlockFormat block;
        block.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
        cursor.mergeBlockFormat(block);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A change in the document's size alters sizeHint, and updateGeometry makes the parent
        // layout ask for it again.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                this, [this] { updateGeometry(); });
    }

    QSize sizeHint() const override {
        // Rounds up and adds 2 pixels, so that a fractional height does not cut off the last line:
        // a document 40.3 high gives 43. resizeEvent uses the same sum, and the two must stay
        // equal.
        return {200, static_cast<int>(std::ceil(document()->size().height())) + 2};
    }
    QSize minimumSizeHint() const override { return {80, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTextEdit::resizeEvent(event);
        // The text width has to be set before the height is read, because wrapping decides the
        // number of lines.
        document()->setTextWidth(viewport()->width());
        const int h = static_cast<int>(std::ceil(document()->size().height())) + 2;
        // setFixedHeight resizes the widget and so leads back into this handler. The comparison
        // ends that cycle once the height fits.
        if (h != height()) setFixedHeight(h);
    }
};

// The rounded, outlined box around the text.
class TextBox : public QWidget {
public:
    explicit TextBox(QWidget* content) {
        auto* l = new QVBoxLayout(this);
        // The margins keep the text clear of the rounded outline that paintEvent draws at the
        // widget's edge.
        l->setContentsMargins(14, 12, 14, 12);
        l->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = FocusContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        ui::paintBox(p, QRectF(rect()), 12, c.sunken, c.line, 1);
    }
};

}  // namespace

QString SequenceText::textOf(const Json& document) {
    try {
        const JsonPtr plain = engine::plainOf(std::make_shared<const Json>(document));
        // Covers a document that can be processed but is not an object or has no sequence.
        // Standard exceptions from processing or printing end in the same dash through the catch
        // below.
        if (!plain->is_object() || !plain->contains("sequence")) return QStringLiteral("\u2013");
        return QString::fromStdString(engine::toText(plain->at("sequence")));
    } catch (const std::exception&) {
        return QStringLiteral("\u2013");
    }
}

SequenceText::SequenceText(const l10n::AppLocalizations& texts, const Json& document,
                           QWidget* parent)
    : QWidget(parent), m_text(textOf(document)) {
    auto* column = ui::columnLayout(this, 8);
    column->addWidget(new ui::SectionLabel(texts.presetAsText()));
    auto* text = new MonoText(m_text);
    // The accessible name is the notation itself, the same string that text() returns, computed
    // once in the initializer.
    text->setAccessibleName(m_text);
    column->addWidget(new TextBox(text));
}

}  // namespace quill::features::common
