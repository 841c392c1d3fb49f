#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

// Text entry: the outlined text field of the kit and the caption above an input.
namespace quill::ui {

// A caption over an input control.
class Field : public QWidget {
    Q_OBJECT
public:
    Field(const QString& label, QWidget* input, QWidget* parent = nullptr);
};

// The outlined text field: sunken fill, a 1.5 `lineStrong` outline (2 `ink` while
// focused), exactly `lines` lines high. A maximum length, counted in UTF-16 units,
// refuses edits beyond it and cuts pasted text at the limit without splitting a
// character. The text is plain: nothing typed or pasted is read as markup.
class FocusInput : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<QString> hint;
        bool autofocus = false;
        bool obscure = false;
        int lines = 1;
        std::optional<int> maxLength;
    };

    explicit FocusInput(const Options& options, std::function<void(const QString&)> onChanged = {},
                        QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // The soft text the empty editor shows (as the hint option sets it at the start).
    void setHint(const QString& hint);
    // The editor inside (a QLineEdit for one line, else a QPlainTextEdit).
    QWidget* editor() const;
    bool hasEditorFocus() const;
    // The one enabled main action of the sheet around this field, or null when the
    // field is not in a sheet or the sheet has none or several. Enter in a one-line
    // field activates it.
    class PrimaryButton* sheetAction() const;

    QSize sizeHint() const override;

    // The text an edit leaves under a limit of `maxLength` UTF-16 units: `proposed`
    // when it fits; else `previous` when that already filled the limit; else
    // `proposed` cut at the limit, never inside a surrogate pair. Pure.
    static QString limitText(const QString& previous, const QString& proposed, int maxLength);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onEdited();
    // Gives the editor's hint `inkSoft` of the theme in force. The application's
    // style sheet colours the text, which would otherwise turn the hint into the
    // text colour at half opacity.
    void syncHintColor();

    Options m_options;
    std::function<void(const QString&)> m_onChanged;
    QPointer<QLineEdit> m_line;
    QPointer<QPlainTextEdit> m_plain;
    QString m_last;
    bool m_applying = false;
    bool m_focusedOnce = false;
};

}  // namespace quill::ui
