#include "features/text/text_mode_screen.h"

#include "editing/knobs.h"
#include "editing/period_ids.h"
#include "engine/expand.h"
#include "engine/params.h"
#include "engine/prepare.h"
#include "engine/text.h"
#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/screen_actions.h"
#include "features/common/shared_views.h"
#include "l10n/texts_entry.h"
#include "platform/consumer.h"
#include "platform/router.h"
#include "theme/focus_context.h"
#include "theme/fonts.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/flow_layout.h"
#include "ui/focus_icons.h"
#include "ui/kit_paint.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/pressable.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/strip_model.h"
#include "util/format.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace quill::features::text {

namespace {

using theme::FocusContext;
using theme::Palette;

QFont monoFont() {
    QFont font(QStringLiteral("Noto Sans Mono"));
    font.setPixelSize(15);
    font.setStyleHint(QFont::Monospace);
    return font;
}

constexpr int kLineHeight = 24;  // 15 px at a line height of 1.6

// The field's editor: a paste or a drop that would make the text longer than the
// notation reads is refused before it enters, and `onRefused` is told the length
// the text would have had. Laying out a pasted book would hold the window for
// seconds and every keystroke after it.
class LimitedEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    void setOnRefused(std::function<void(qsizetype)> onRefused) {
        m_onRefused = std::move(onRefused);
    }

protected:
    void insertFromMimeData(const QMimeData* source) override {
        if (source && source->hasText()) {
            const QTextCursor cursor = textCursor();
            const qsizetype kept = document()->characterCount() - 1 -
                                   (cursor.selectionEnd() - cursor.selectionStart());
            const qsizetype length = kept + source->text().size();
            if (length > static_cast<qsizetype>(engine::kMaxTextLength)) {
                if (m_onRefused) m_onRefused(length);
                return;
            }
        }
        QPlainTextEdit::insertFromMimeData(source);
    }

private:
    std::function<void(qsizetype)> m_onRefused;
};

// The monospaced field: a filled box whose outline is 1.5 px, 2 px while focused,
// in the error colour while an error stands. Grows with its text, at least 3 lines.
class MonoField : public QWidget {
public:
    explicit MonoField(QWidget* parent = nullptr) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        m_edit = new LimitedEdit(this);
        m_edit->setFont(monoFont());
        m_edit->setFrameShape(QFrame::NoFrame);
        m_edit->document()->setDocumentMargin(0);
        m_edit->setTabChangesFocus(true);
        m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_edit->viewport()->setAutoFillBackground(false);
        // A notation, not prose: no predictions, corrections or capitals.
        m_edit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                                    Qt::ImhSensitiveData | Qt::ImhPreferLatin);
        m_edit->installEventFilter(this);
        layout->addWidget(m_edit);
        setFocusProxy(m_edit);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(m_edit->document()->documentLayout(),
                &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fit(); });
        fit();
    }

    LimitedEdit* edit() const { return m_edit; }

    void setError(bool error) {
        if (m_errorShown == error) return;
        m_errorShown = error;
        update();
    }

    // Lays every block out at a line height of 1.6.
    void applyLineHeight() {
        QTextCursor cursor(m_edit->document());
        cursor.select(QTextCursor::Document);
        QTextBlockFormat format;
        format.setLineHeight(kLineHeight, QTextBlockFormat::FixedHeight);
        cursor.mergeBlockFormat(format);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = FocusContext::c(this);
        QPainter p(this);
        const bool focused = m_edit->hasFocus();
        const QColor outline = m_errorShown ? c.error : focused ? c.ink : c.lineStrong;
        ui::paintBox(p, rect(), 12, c.sunken, outline, focused ? 2 : 1.5);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_edit &&
            (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            update();
        return QWidget::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        fit();
    }

private:
    void fit() {
        int lines = 0;
        for (QTextBlock b = m_edit->document()->begin(); b.isValid(); b = b.next())
            lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
        lines = std::max(3, lines);
        const int height = lines * kLineHeight;
        if (m_edit->height() != height) m_edit->setFixedHeight(height);
        setFixedHeight(height + 24);
    }

    LimitedEdit* m_edit;
    bool m_errorShown = false;
};

// A quick-insert chip: a 36 px pill with a 1.5 px outline, its snippet trimmed, in
// the field's monospaced face.
class SnippetChip : public ui::Pressable {
public:
    SnippetChip(const QString& snippet, std::function<void()> onTap, QWidget* parent = nullptr)
        : Pressable(parent), m_text(snippet.trimmed()) {
        setOnTap(std::move(onTap));
        setSemanticLabel(m_text);
        setFixedHeight(36);
        const QFontMetricsF metrics(monoFont());
        setFixedWidth(static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 32);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = FocusContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        ui::paintBox(p, QRectF(rect()), height() / 2.0, QColor(), c.lineStrong, 1.5);
        p.setFont(monoFont());
        p.setPen(c.ink);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// The tinted box under the field while an error stands.
class ErrorBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = FocusContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        ui::paintBox(
            p, QRectF(rect()), 12, c.errorContainer,
            FocusContext::focusTheme(this) == theme::FocusTheme::sunlight ? c.edge : QColor(), 1.5);
    }
};

// The first text the field shows: the sequence with every parameter at its default.
QString initialText(const common::Draft& draft) {
    try {
        const JsonPtr plain = engine::plainOf(draft.definitionPtr());
        if (!plain || !plain->is_object() || !plain->contains("sequence")) return {};
        return QString::fromStdString(engine::toText(plain->at("sequence")));
    } catch (const std::exception&) {
        // A document the printer cannot print starts from an empty text, whose
        // error says what is missing.
        return {};
    }
}

bool asksForValues(const common::Draft& draft) {
    try {
        return !engine::paramsOf(draft.definition()).empty();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

TextModeScreen::TextModeScreen(common::Draft draft, std::function<void(const common::Draft&)> close,
                               std::function<void()> back,
                               std::shared_ptr<const l10n::AppLocalizations> texts, QWidget* parent)
    : QWidget(parent),
      m_draft(std::move(draft)),
      m_close(std::move(close)),
      m_back(std::move(back)),
      m_texts(std::move(texts)),
      m_hasKnobs(asksForValues(m_draft)) {
    theme::ensureFonts();
    m_root = ui::columnLayout(this);

    auto* field = new MonoField();
    m_field = field;
    m_editor = field->edit();
    m_editor->setPlainText(initialText(m_draft));
    field->applyLineHeight();
    // A paste past the limit never reaches the field; it gets the message that
    // text of that length gets, and the text in the field stays as it was.
    field->edit()->setOnRefused([this](qsizetype length) {
        common::guarded(this, [this, length] {
            try {
                engine::checkTextLength(static_cast<size_t>(length));
            } catch (const engine::SeqError& error) {
                m_error = QString::fromStdString(error.message());
            }
            refresh();
        });
    });
    connect(m_editor, &QPlainTextEdit::textChanged, this,
            [this] { common::guarded(this, [this] { parse(m_editor->toPlainText()); }); });
    // Text set by the screen moves the caret with the signals blocked; any other move
    // is the person's.
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this,
            [this] { m_caretPlaced = true; });
    m_editor->installEventFilter(this);
    m_editor->viewport()->installEventFilter(this);

    rebuildFrame();
    parse(m_editor->toPlainText());
}

TextModeScreen::~TextModeScreen() = default;

void TextModeScreen::setTexts(std::shared_ptr<const l10n::AppLocalizations> texts) {
    if (!texts || texts == m_texts) return;
    m_texts = std::move(texts);
    rebuildFrame();
    refresh();
}

void TextModeScreen::rebuildFrame() {
    const auto& t = *m_texts;
    QList<QWidget*> children;
    if (m_hasKnobs) {
        children << new ui::AlertBanner(t.textModeKnobsNote(), ui::FocusIcons::keyboard);
    }
    children << new ui::SectionLabel(t.textModeSequence());
    children << m_field;

    m_errorBox = new ErrorBox();
    auto* errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(14, 10, 10, 10);
    errorRow->setSpacing(8);
    m_errorLabel = new ui::KitLabel(QString(), theme::FocusType::body(), &Palette::error);
    errorRow->addWidget(m_errorLabel, 1);
    m_fixButton = new ui::QuietButton(QString(), [this] { applyFix(); });
    errorRow->addWidget(m_fixButton, 0, Qt::AlignVCenter);
    children << m_errorBox;

    m_previewBox = new QWidget();
    auto* previewColumn = new QVBoxLayout(m_previewBox);
    previewColumn->setContentsMargins(0, 4, 0, 0);
    previewColumn->setSpacing(8);
    m_strip = new ui::RhythmStrip();
    m_strip->setOptions({.size = ui::StripSize::run});
    previewColumn->addWidget(m_strip);
    m_summary = new ui::KitLabel(QString(), theme::FocusType::body(), &Palette::inkSoft);
    previewColumn->addWidget(m_summary);
    children << m_previewBox;

    children << new ui::SectionLabel(t.textModeQuickInsert());
    auto* chips = new QWidget();
    auto* flow = new ui::FlowLayout(8, 8, false, chips);
    for (const QString& snippet : quickSnippets()) {
        flow->addWidget(new SnippetChip(snippet, [this, snippet] { insertSnippet(snippet); }));
    }
    children << chips;
    children << new ui::KitLabel(
        t.textModeExample(
            QStringLiteral("4x (focus 25m, break 5m), round 2 break long-break 15m, end on focus")),
        theme::FocusType::caption(), &Palette::inkSoft);

    m_use = new ui::PrimaryButton(t.textModeUseSequence(), {}, ui::FocusIcons::check);
    auto* footer = new ui::Footer({m_use});
    auto* bar = new ui::TopBar(t.textModeTitle(), {}, [this] {
        if (m_back) m_back();
    });

    auto* frame = new common::ScreenWithFooter(bar, {common::pageColumn(children)}, footer);
    // The field moved into the new frame already; the rest of the old one goes.
    common::replaceFrame(m_root, m_frame, frame);
    refresh();
}

void TextModeScreen::parse(const QString& text) {
    // What a step stored before a later step failed stays: a failed expansion
    // keeps the new parse and the earlier preview.
    try {
        // A text past the notation's limit is refused before it is converted or
        // read, so a huge paste does not hold up every keystroke after it.
        engine::checkTextLength(static_cast<size_t>(text.size()));
        m_parsed = engine::parseText(text.toStdString());
        m_preview = engine::expandSequence(*m_parsed);
        m_error.reset();
    } catch (const engine::SeqError& error) {
        m_error = QString::fromStdString(error.message());
    }
    refresh();
}

std::optional<TypoFix> TextModeScreen::currentFix() const {
    if (!m_error) return std::nullopt;
    return suggestFix(m_editor->toPlainText(), *m_error);
}

QString TextModeScreen::errorText() const {
    if (!m_error) return {};
    if (const auto fix = currentFix())
        return m_texts->textModeUnknownWord(fix->typed, fix->suggestion);
    return *m_error;
}

bool TextModeScreen::canUse() const {
    return !m_error && m_parsed.has_value();
}

QString TextModeScreen::summaryText() const {
    if (!m_preview) return {};
    const auto& t = *m_texts;
    int64_t cues = 0;
    for (const auto& period : m_preview->periods) cues += static_cast<int64_t>(period.cues.size());
    QString items = t.textModePeriodCount(static_cast<int64_t>(m_preview->periods.size()));
    if (cues > 0) items += QStringLiteral(", ") + t.editorCueCount(cues);
    return t.textModeReadsAs(items, util::fmtDuration(static_cast<double>(m_preview->total)));
}

void TextModeScreen::refresh() {
    if (!m_errorBox) return;
    static_cast<MonoField*>(m_field)->setError(m_error.has_value());
    m_errorBox->setVisible(m_error.has_value());
    if (m_error) {
        m_errorLabel->setText(errorText());
        const auto fix = currentFix();
        m_fixButton->setVisible(fix.has_value());
        if (fix) {
            // The button's label is fixed at construction: make one for this fix.
            auto* layout = static_cast<QHBoxLayout*>(m_errorBox->layout());
            auto* button =
                new ui::QuietButton(m_texts->textModeUse(fix->suggestion), [this] { applyFix(); });
            layout->replaceWidget(m_fixButton, button);
            m_fixButton->deleteLater();
            m_fixButton = button;
            button->show();
        }
    }
    m_previewBox->setVisible(m_preview.has_value());
    if (m_preview) {
        m_strip->setModel(
            std::make_shared<const ui::StripModel>(ui::StripModel::fromTimeline(*m_preview)));
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_strip->graphicsEffect());
        if (m_error) {
            if (!effect) {
                effect = new QGraphicsOpacityEffect(m_strip);
                m_strip->setGraphicsEffect(effect);
            }
            effect->setOpacity(0.35);
        } else if (effect) {
            m_strip->setGraphicsEffect(nullptr);
        }
        m_summary->setText(summaryText());
    }
    if (canUse())
        m_use->setOnTap([this] { useSequence(); });
    else
        m_use->setOnTap({});
}

bool TextModeScreen::eventFilter(QObject* watched, QEvent* event) {
    // A click in the field or a key in it places the caret, even where it already was.
    const QEvent::Type type = event->type();
    if ((watched == m_editor && type == QEvent::KeyPress) ||
        (watched == m_editor->viewport() && type == QEvent::MouseButtonPress)) {
        m_caretPlaced = true;
    }
    return QWidget::eventFilter(watched, event);
}

void TextModeScreen::insertSnippet(const QString& snippet) {
    const QTextCursor cursor = m_editor->textCursor();
    const int from = m_caretPlaced ? cursor.selectionStart() : -1;
    const int to = m_caretPlaced ? cursor.selectionEnd() : -1;
    const Inserted result = insertAt(m_editor->toPlainText(), from, to, snippetInsertion(snippet));
    {
        const QSignalBlocker block(m_editor);
        m_editor->setPlainText(result.text);
        static_cast<MonoField*>(m_field)->applyLineHeight();
        QTextCursor caret(m_editor->document());
        caret.setPosition(result.caret);
        m_editor->setTextCursor(caret);
    }
    parse(result.text);
}

void TextModeScreen::applyFix() {
    const auto fix = currentFix();
    if (!fix) return;
    const QString fixed = features::text::applyFix(m_editor->toPlainText(), *fix);
    {
        const QSignalBlocker block(m_editor);
        m_editor->setPlainText(fixed);
        static_cast<MonoField*>(m_field)->applyLineHeight();
        QTextCursor caret(m_editor->document());
        caret.setPosition(fix->at + static_cast<int>(fix->suggestion.size()));
        m_editor->setTextCursor(caret);
    }
    parse(fixed);
}

void TextModeScreen::useSequence() {
    if (!canUse()) return;
    // The draft's own document keeps its parameters and every other key; only the
    // sequence is new. Periods keep the ids of the periods at the same places.
    auto next = std::make_shared<Json>(m_draft.definition());
    (*next)["sequence"] = *m_parsed;
    JsonPtr withIds = editing::withPeriodIds(next, m_draft.definitionPtr());
    JsonPtr trimmed = editing::dropUnusedParams(withIds);
    if (m_close) m_close(m_draft.copyWith({.definition = trimmed}));
}

QWidget* textModeScreen(const platform::ScreenContext& ctx) {
    const common::Draft* draft = std::any_cast<common::Draft>(&ctx.match.extra);
    if (!draft) return nullptr;  // the not-found page
    platform::Router* router = &ctx.router;
    auto* screen = new TextModeScreen(
        *draft, [router](const common::Draft& result) { router->popWith(result); },
        [router] { router->pop(); }, ctx.container.read(l10n::textsProvider));
    platform::Consumer::attach(ctx.container, screen, [screen](platform::Ref& ref) {
        screen->setTexts(ref.watch(l10n::textsProvider));
    });
    return screen;
}

}  // namespace quill::features::text
