#pragma once

#include "exams/exam_plan.h"
#include "features/common/screen_actions.h"
#include "platform/state.h"
#include "ui/rows.h"
#include "ui/sheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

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

class DescribeSheet : public QWidget {
    Q_OBJECT
public:
    DescribeSheet(platform::ProviderContainer& container, Navigation navigation,
                  ui::SheetHandle handle, QWidget* parent = nullptr);
    ui::FocusInput* field() const { return m_field; }
    ui::PrimaryButton* button() const { return m_button; }
    bool busy() const { return m_busy; }
    QCoro::Task<> make();

private:
    void follow();

    platform::ProviderContainer& m_container;
    Navigation m_navigation;
    ui::SheetHandle m_handle;
    ui::FocusInput* m_field = nullptr;
    ui::PrimaryButton* m_button = nullptr;
    bool m_busy = false;
};

class SyllabusSheet : public QWidget {
    Q_OBJECT
public:
    SyllabusSheet(platform::ProviderContainer& container, quill::exams::Exam exam,
                  ui::SheetHandle handle, QWidget* parent = nullptr);
    ui::FocusInput* field() const { return m_field; }
    ui::PrimaryButton* button() const { return m_button; }
    bool busy() const { return m_busy; }
    QCoro::Task<> find();

private:
    void follow();

    platform::ProviderContainer& m_container;
    quill::exams::Exam m_exam;
    ui::SheetHandle m_handle;
    ui::FocusInput* m_field = nullptr;
    ui::PrimaryButton* m_button = nullptr;
    bool m_busy = false;
};

class CoachCard : public ui::FocusCard {
    Q_OBJECT
public:
    explicit CoachCard(platform::ProviderContainer& container, QWidget* parent = nullptr);
    bool busy() const { return m_busy; }
    const std::optional<QStringList>& ideas() const { return m_ideas; }
    ui::SecondaryButton* button() const { return m_button; }
    QCoro::Task<> ask();

private:
    void render();

    platform::ProviderContainer& m_container;
    bool m_busy = false;
    std::optional<QStringList> m_ideas;
    QWidget* m_body = nullptr;
    ui::SecondaryButton* m_button = nullptr;
};

// Opens the describe sheet over `context`.
void showDescribeSheet(QWidget* context, platform::ProviderContainer& container,
                       Navigation navigation);
// Opens the syllabus sheet of `exam` over `context`.
void showSyllabusSheet(QWidget* context, platform::ProviderContainer& container,
                       quill::exams::Exam exam);

}  // namespace quill::features::assistant
