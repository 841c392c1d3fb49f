#pragma once

#include "exams/exam_plan.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/state.h"
#include "ui/rows.h"
#include "ui/sheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

namespace quill::ui {
class FocusInput;
class KitLabel;
class PrimaryButton;
class SecondaryButton;
}  // namespace quill::ui

// The assistant on screen: the sheet that turns a description into a new preset in
// the editor, the sheet that adds an exam's topics from a pasted syllabus, and the
// coach card of the Insights tab. Each use passes the age-band gate first; a
// failure shows the server's detail or "Could not reach Quillmere". UI thread only.
namespace quill::features::assistant {

// Whether the assistant is offered: signed in, with the account's assistant on.
extern const platform::Provider<bool> aiOnProvider;

// Whether `text` may be sent: at least 3 characters once trimmed.
bool enoughText(const QString& text);

// The exam's topics followed by each answered topic whose lower-cased name is not
// that of a topic the exam had (repeats inside the answer all stay).
std::vector<quill::exams::Topic> mergedTopics(const std::vector<quill::exams::Topic>& current,
                                              const std::vector<quill::exams::Topic>& answered);

// The frame the assistant's two sheets share: a title, a text field, a line on what
// is sent, and one button that asks, offered once the text is long enough and while
// nothing is on its way. Asking passes the age-band gate, hands the trimmed text to
// `answer` and shows a failure's toast.
class AskSheet : public QWidget {
    Q_OBJECT
public:
    ui::FocusInput* field() const { return m_field; }
    ui::PrimaryButton* button() const { return m_button; }
    bool busy() const { return m_busy; }
    QCoro::Task<> ask();

protected:
    struct Look {
        QString hint;
        int lines = 3;
        QString title, subtitle, privacy;
        QString idle, working;  // the button's label at rest and while asking
    };
    AskSheet(platform::ProviderContainer& container, ui::SheetHandle handle, Look look,
             QWidget* parent);
    // What asking does with the text. The sheet may be gone after each of its waits.
    virtual QCoro::Task<> answer(QString text) = 0;
    // Whether the sheet was closed (it may still be sliding away) or is gone: an
    // answer arriving then is dropped.
    static bool closedSince(const QPointer<AskSheet>& sheet);

    platform::ProviderContainer& m_container;
    ui::SheetHandle m_handle;

private:
    void follow();

    Look m_look;
    ui::FocusInput* m_field = nullptr;
    ui::PrimaryButton* m_button = nullptr;
    bool m_busy = false;
    bool m_inSheet = false;  // shown in a sheet (not on its own, as in tests)
};

// Drafts a preset from a description and opens it in the editor.
class DescribeSheet : public AskSheet {
    Q_OBJECT
public:
    DescribeSheet(platform::ProviderContainer& container, const l10n::AppLocalizations& texts,
                  common::Navigation navigation, ui::SheetHandle handle, QWidget* parent = nullptr);

protected:
    QCoro::Task<> answer(QString text) override;

private:
    common::Navigation m_navigation;
};

// Adds the topics of a pasted syllabus to an exam.
class SyllabusSheet : public AskSheet {
    Q_OBJECT
public:
    SyllabusSheet(platform::ProviderContainer& container,
                  std::shared_ptr<const l10n::AppLocalizations> texts, quill::exams::Exam exam,
                  ui::SheetHandle handle, QWidget* parent = nullptr);

protected:
    QCoro::Task<> answer(QString text) override;

private:
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    quill::exams::Exam m_exam;
};

class CoachCard : public ui::FocusCard {
    Q_OBJECT
public:
    // Its texts come from `texts`.
    CoachCard(platform::ProviderContainer& container,
              std::shared_ptr<const l10n::AppLocalizations> texts, QWidget* parent = nullptr);
    bool busy() const { return m_busy; }
    ui::SecondaryButton* button() const { return m_button; }
    QCoro::Task<> ask();

private:
    void render();

    platform::ProviderContainer& m_container;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    bool m_busy = false;
    std::optional<QStringList> m_ideas;
    QWidget* m_body = nullptr;
    ui::SecondaryButton* m_button = nullptr;
};

// Opens the describe sheet over `context`.
void showDescribeSheet(QWidget* context, platform::ProviderContainer& container,
                       common::Navigation navigation);
// Opens the syllabus sheet of `exam` over `context`.
void showSyllabusSheet(QWidget* context, platform::ProviderContainer& container,
                       quill::exams::Exam exam);

}  // namespace quill::features::assistant
