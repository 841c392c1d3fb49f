/*
 * Builds the kit's text field around a Qt editor and draws the outline itself, since the editor is
 * frameless. User edits arrive through the editor's textChanged signal in onEdited(), which
 * applies the length limit and then tells the owner; setText() takes the same limit but stays
 * silent. An event filter on the editor handles Enter, repaints the outline when focus moves and
 * restores the hint colour when the palette is reset. Enter runs the field's own action if
 * setOnSubmit() gave it one, otherwise the single main action of the surrounding sheet.
 */
#include "ui/input.h"

#include "theme/focus_context.h"
#include "theme/fonts.h"
#include "ui/buttons.h"
#include "ui/failure.h"
#include "ui/input_submit.h"
#include "ui/kit_paint.h"
#include "ui/label.h"
#include "ui/layout_builder.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace quill::ui {

using theme::FocusContext;
using theme::Palette;
namespace type = theme::FocusType;

// The caption also becomes the accessible name of the inner editor, because that is the widget
// that takes focus. Other kinds of input get no name here.
Field::Field(const QString& label, QWidget* input, QWidget* parent) : QWidget(parent) {
    auto* column = ui::columnLayout(this, 6);
    column->addWidget(new KitLabel(label, type::caption(), &Palette::inkSoft));
    column->addWidget(input);
    if (auto* in = qobject_cast<FocusInput*>(input)) in->editor()->setAccessibleName(label);
}

// With a limit of 5, "abc" edited to "abcdefg" gives "abcde", while a full "abcde" edited to
// "abXcde" stays "abcde", so typing in the middle does not push out the last character. Text that
// fits passes first, so deletions go through.
QString FocusInput::limitText(const QString& previous, const QString& proposed, int maxLength) {
    if (proposed.size() <= maxLength) return proposed;
    if (previous.size() >= maxLength) return previous;
    qsizetype cut = maxLength;
    // Never keep half of a surrogate pair.
    if (cut > 0 && proposed.at(cut - 1).isHighSurrogate()) --cut;
    return proposed.left(cut);
}

// Exactly one of `m_line` and `m_plain` is created, and the other stays null for the field's whole
// life. The other methods choose their branch by that.
FocusInput::FocusInput(const Options& options, std::function<void(const QString&)> onChanged,
                       QWidget* parent)
    : QWidget(parent), m_options(options), m_onChanged(std::move(onChanged)) {
    theme::ensureFonts();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    const QFont font = type::body().font();
    // Zero or a negative count is treated as one line.
    const int lines = std::max(1, options.lines);
    if (lines == 1) {
        m_line = new QLineEdit(this);
        m_line->setFont(font);
        m_line->setFrame(false);
        m_line->setFixedHeight(24);
        if (options.hint) m_line->setPlaceholderText(*options.hint);
        if (options.obscure) {
            m_line->setEchoMode(QLineEdit::Password);
            m_line->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText |
                                        Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase);
        }
        connect(m_line, &QLineEdit::textChanged, this, [this] { onEdited(); });
        m_line->installEventFilter(this);
        layout->addWidget(m_line);
    } else {
        m_plain = new QPlainTextEdit(this);
        m_plain->setFont(font);
        m_plain->setFrameShape(QFrame::NoFrame);
        m_plain->document()->setDocumentMargin(0);
        m_plain->setTabChangesFocus(true);
        m_plain->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_plain->setFixedHeight(lines * 24);
        m_plain->viewport()->setAutoFillBackground(false);
        if (options.hint) m_plain->setPlaceholderText(*options.hint);
        connect(m_plain, &QPlainTextEdit::textChanged, this, [this] { onEdited(); });
        m_plain->installEventFilter(this);
        layout->addWidget(m_plain);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The extra 24 is the top and bottom margin of 12 each: three lines give 72 + 24 = 96.
    setFixedHeight(lines * 24 + 24);
    setFocusProxy(editor());
    connect(&FocusContext::instance(), &FocusContext::themeChanged, this,
            [this] { syncHintColor(); });
    syncHintColor();
}

// Comparing before setting is what ends the recursion: setPalette() sends a PaletteChange to the
// editor, the event filter calls this method again, and that second call finds the colours equal
// and returns.
void FocusInput::syncHintColor() {
    QWidget* e = editor();
    if (!e) return;
    const QColor hint = FocusContext::c(this).inkSoft;
    QPalette p = e->palette();
    bool same = true;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        same = same && p.color(g, QPalette::PlaceholderText) == hint;
    if (same) return;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::PlaceholderText, hint);
    e->setPalette(p);
}

QWidget* FocusInput::editor() const {
    return m_line ? static_cast<QWidget*>(m_line) : static_cast<QWidget*>(m_plain);
}

QString FocusInput::text() const {
    return m_line ? m_line->text() : m_plain->toPlainText();
}

// Passing an empty previous text makes limitText() cut an overlong text instead of refusing it.
// The editor's signal is ignored while `m_applying` is set, so `m_last` is updated by hand;
// otherwise the next edit would be measured against outdated text.
void FocusInput::setText(const QString& text) {
    const QString limited =
        m_options.maxLength ? limitText(QString(), text, *m_options.maxLength) : text;
    m_applying = true;
    if (m_line)
        m_line->setText(limited);
    else
        m_plain->setPlainText(limited);
    m_applying = false;
    m_last = limited;
}

void FocusInput::setHint(const QString& hint) {
    if (m_line) m_line->setPlaceholderText(hint);
    if (m_plain) m_plain->setPlaceholderText(hint);
}

bool FocusInput::hasEditorFocus() const {
    return editor()->hasFocus();
}

QSize FocusInput::sizeHint() const {
    return QSize(240, height());
}

// Writing the limited text back fires textChanged again, which `m_applying` stops at the top. With
// a limit of 5 and "abcde" in place, typing "x" at the end puts "abcdex" in the editor; "abcde" is
// written back, equals `m_last`, and the owner hears nothing.
void FocusInput::onEdited() {
    if (m_applying) return;
    QString now = text();
    if (m_options.maxLength) {
        const QString limited = limitText(m_last, now, *m_options.maxLength);
        if (limited != now) {
            m_applying = true;
            if (m_line) {
                // Replacing the text moves the cursor, so its position is read first and clamped
                // to the shorter text.
                const int cursor = std::min<int>(m_line->cursorPosition(), limited.size());
                m_line->setText(limited);
                m_line->setCursorPosition(cursor);
            } else {
                QTextCursor c = m_plain->textCursor();
                const int cursor = std::min<int>(c.position(), limited.size());
                m_plain->setPlainText(limited);
                c = m_plain->textCursor();
                c.setPosition(cursor);
                m_plain->setTextCursor(c);
            }
            m_applying = false;
            now = limited;
        }
    }
    if (now == m_last) return;
    // Stored before the callback runs, so a callback that calls setText() leaves its own value in
    // `m_last`.
    m_last = now;
    if (m_onChanged) m_onChanged(now);
}

// The theme is read again here because the field may have been placed under another parent since
// it was built. Autofocus works on the first show only, so hiding and showing the field later does
// not pull focus back.
void FocusInput::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncHintColor();
    if (m_options.autofocus && !m_focusedOnce) {
        m_focusedOnce = true;
        editor()->setFocus(Qt::OtherFocusReason);
    }
}

namespace {

// A field's own action, kept by the field as a child of this name.
constexpr const char* kSubmitName = "quillSubmit";

// It has no Q_OBJECT macro, so it is found by object name and checked with dynamic_cast, not
// qobject_cast. As a child of the field it is deleted with it.
class SubmitAction final : public QObject {
public:
    SubmitAction(std::function<void()> action, QObject* parent)
        : QObject(parent), run(std::move(action)) {
        setObjectName(QLatin1String(kSubmitName));
    }
    std::function<void()> run;
};

const SubmitAction* submitOf(const QObject* field) {
    return dynamic_cast<const SubmitAction*>(
        field->findChild<QObject*>(QLatin1String(kSubmitName), Qt::FindDirectChildrenOnly));
}

}  // namespace

// The old action goes first, so a field has at most one and submitOf() cannot find a stale one.
// Deleting null is harmless when there was none.
void setOnSubmit(FocusInput* field, std::function<void()> onSubmit) {
    delete submitOf(field);
    if (onSubmit) new SubmitAction(std::move(onSubmit), field);
}

PrimaryButton* FocusInput::sheetAction() const {
    // The sheet is the nearest layer that marks itself as a pop-up.
    const QWidget* sheet = parentWidget();
    while (sheet && !sheet->property("popup").toBool()) sheet = sheet->parentWidget();
    if (!sheet) return nullptr;
    PrimaryButton* only = nullptr;
    for (auto* button : sheet->findChildren<PrimaryButton*>()) {
        // Visibility is judged relative to the sheet, so hidden buttons do not count. With two
        // buttons, one of them disabled, the enabled one is returned; with both enabled the result
        // is null, because Enter could not tell which was meant.
        if (!button->isVisibleTo(sheet) || !button->isTapEnabled() || !button->isEnabled())
            continue;
        if (only) return nullptr;
        only = button;
    }
    return only;
}

bool FocusInput::eventFilter(QObject* watched, QEvent* event) {
    // Enter in a one-line field does what the sheet's one main action does.
    if (watched == m_line && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
            if (const SubmitAction* own = submitOf(this)) {
                // The action may close the sheet and destroy this field. From the call on, only
                // these guarded pointers and the local copy are used, not `this`.
                QPointer<QLineEdit> line = m_line;
                QPointer<QWidget> top = this->window();
                auto submit = own->run;  // the action may replace this field's
                // A failing action shows its failure; nothing leaves the event filter.
                try {
                    submit();
                } catch (...) {
                    showFailure(line ? static_cast<QWidget*>(line) : top.data(),
                                std::current_exception());
                }
                // The action may have moved focus, for instance by opening something; it comes
                // back only if the line still exists and is visible.
                if (line && line->isVisible() && !line->hasFocus())
                    line->setFocus(Qt::OtherFocusReason);
                return true;
            }
            if (PrimaryButton* action = sheetAction()) {
                action->activate();
                return true;
            }
        }
    }
    // The outline belongs to this widget, not to the editor, so a focus change in the editor must
    // repaint it from here. The event itself still goes on to the editor.
    if (watched == editor() &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // A style sheet or a theme scope that reaches the editor resets its palette.
    if (watched == editor() &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::Polish ||
         event->type() == QEvent::StyleChange))
        syncHintColor();
    return QWidget::eventFilter(watched, event);
}

// paintBox() insets the outline by half its width, so going from 1.5 to 2 on focus stays inside
// the same rectangle and shifts no layout.
void FocusInput::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    if (hasEditorFocus())
        paintBox(p, rect(), 12, c.sunken, c.ink, 2);
    else
        paintBox(p, rect(), 12, c.sunken, c.lineStrong, 1.5);
}

}  // namespace quill::ui
