#pragma once

#include "engine/json.h"
#include "engine/types.h"
#include "features/common/draft.h"
#include "features/text/text_mode_logic.h"
#include "l10n/app_localizations.h"
#include "platform/router_view.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPlainTextEdit;
class QVBoxLayout;

namespace quill::l10n {
class AppLocalizations;
}

namespace quill::ui {
class KitLabel;
class PrimaryButton;
class Pressable;
class QuietButton;
class RhythmStrip;
}  // namespace quill::ui

// "/text": a preset's sequence as one text in the compact notation. The text is
// parsed and expanded on every change; the first error stands under the field (with
// a one-tap fix for a misspelt period word), the last good result is previewed, and
// "Use this sequence" closes the screen with the draft carrying the new sequence.
// Backing out closes it with nothing. UI thread only.
namespace quill::features::text {

class TextModeScreen : public QWidget {
    Q_OBJECT
public:
    // `close` receives the accepted draft; `back` leaves without one.
    TextModeScreen(common::Draft draft, std::function<void(const common::Draft&)> close,
                   std::function<void()> back, std::shared_ptr<const l10n::AppLocalizations> texts,
                   QWidget* parent = nullptr);
    ~TextModeScreen() override;

    // Re-texts everything but the field, which keeps its text, caret and focus.
    void setTexts(std::shared_ptr<const l10n::AppLocalizations> texts);

    // Puts a quick-insert snippet into the field: over the selection or at the caret
    // once the person has placed one (by a click or a key), else at the end.
    void insertSnippet(const QString& snippet);
    // Applies the offered fix, if any.
    void applyFix();
    // Accepts the parsed sequence (when the button is enabled).
    void useSequence();

    QPlainTextEdit* editor() const { return m_editor; }
    bool hasError() const { return m_error.has_value(); }
    QString errorText() const;
    std::optional<TypoFix> currentFix() const;
    bool canUse() const;
    QString summaryText() const;
    const std::optional<engine::Timeline>& preview() const { return m_preview; }
    ui::RhythmStrip* strip() const { return m_strip; }
    QWidget* errorBox() const { return m_errorBox; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void parse(const QString& text);
    void refresh();
    void rebuildFrame();

    common::Draft m_draft;
    std::function<void(const common::Draft&)> m_close;
    std::function<void()> m_back;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    bool m_hasKnobs = false;
    // Whether the person has placed the caret or a selection in the field; until then
    // the caret stands where setting the text left it, which says nothing.
    bool m_caretPlaced = false;

    std::optional<Json> m_parsed;
    std::optional<engine::Timeline> m_preview;
    std::optional<QString> m_error;

    QVBoxLayout* m_root = nullptr;
    QPointer<QWidget> m_frame;
    QWidget* m_field = nullptr;  // made once: holds what the user typed
    QPlainTextEdit* m_editor = nullptr;
    QWidget* m_errorBox = nullptr;
    ui::KitLabel* m_errorLabel = nullptr;
    ui::QuietButton* m_fixButton = nullptr;
    QWidget* m_previewBox = nullptr;
    ui::RhythmStrip* m_strip = nullptr;
    ui::KitLabel* m_summary = nullptr;
    ui::PrimaryButton* m_use = nullptr;
};

// The route's screen factory: the draft comes as the route's extra.
QWidget* textModeScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::text
