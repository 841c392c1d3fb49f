#pragma once

#include "exams/exam_plan.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/async_value.h"
#include "platform/consumer.h"
#include "platform/router_view.h"
#include "ui/focus_icons.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace quill::ui {
class FocusInput;
class PrimaryButton;
}  // namespace quill::ui

// The exams a student revises for: the list with its options ("/exams"), the sheet
// that adds or changes one exam, and the exam plan card of the plan tab.
namespace quill::features::exams {

namespace qe = quill::exams;

// The swatch name of the exam with `id`: its position in the list (the first when
// it is not there), round the eight swatches.
std::string examSwatch(const std::vector<qe::Exam>& exams, const std::string& id);

// The daily revision times offered, in minutes.
const std::vector<int>& dailyChoices();

// A glyph painted in the fill of a swatch of the current theme.
class SwatchIcon : public QWidget {
    Q_OBJECT
public:
    SwatchIcon(ui::FocusIcons icon, const std::string& swatch, double size,
               QWidget* parent = nullptr);
    std::string swatch() const { return m_swatch; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::FocusIcons m_icon;
    std::string m_swatch;
    double m_size;
};

class ExamsScreen : public QWidget {
    Q_OBJECT
public:
    ExamsScreen(platform::ProviderContainer& container, common::Navigation navigation,
                QWidget* parent = nullptr);

    const qe::ExamPlanState& plan() const { return m_plan; }
    // Opens the exam sheet for `exam`, or for a new exam.
    void editExam(std::optional<qe::Exam> exam);
    // Asks, then removes the exam.
    void askRemove(const qe::Exam& exam);
    // Stores the options with one field changed.
    void setOptions(const qe::PlanOptions& options);
    // The time picker for the start of the sessions.
    void pickStartTime();

private:
    void rebuild();

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    qe::ExamPlanState m_plan;
    bool m_aroundPrayer = false;
    QVBoxLayout* m_root;
    QPointer<QWidget> m_frame;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    std::optional<platform::Consumer> m_consumer;
};

// The content of the sheet that adds or changes one exam. The subject field is
// made once, so typing survives every redraw of the rest.
class ExamSheet : public QWidget {
    Q_OBJECT
public:
    // `now` is the local time the sheet opened at; `close` runs after a save.
    ExamSheet(platform::ProviderContainer& container, std::optional<qe::Exam> exam, QDateTime now,
              std::function<void()> close, QWidget* parent = nullptr);

    QString subject() const;
    void setSubject(const QString& text);
    QDate date() const { return m_date; }
    void setDate(QDate date);
    // Whether the trimmed subject is not empty.
    bool canSave() const;
    // Saves the exam and closes the sheet; nothing while the subject is blank.
    void save();
    // The date picker: tomorrow to 365 days after it.
    void pickDate();
    QDate firstDate() const;
    QDate lastDate() const;
    // The date the picker opens on: the exam's date, or the first date when that is
    // earlier.
    QDate pickerInitial() const;
    ui::PrimaryButton* saveButton() const { return m_save; }

private:
    void refresh();
    void refreshSave();

    platform::ProviderContainer& m_container;
    std::optional<qe::Exam> m_exam;
    QDateTime m_now;
    std::function<void()> m_close;
    QDate m_date;
    bool m_saving = false;
    ui::FocusInput* m_subject;
    QVBoxLayout* m_dateBox;
    QPointer<QWidget> m_dateButton;
    ui::PrimaryButton* m_save;
};

// Opens the exam sheet over `context`.
void showExamSheet(QWidget* context, platform::ProviderContainer& container,
                   std::optional<qe::Exam> exam);

// The plan tab's card: "Plan for exams" until an exam lies ahead, then the
// countdown to the next one, leading to the plan.
class ExamPlanCard : public QWidget {
    Q_OBJECT
public:
    ExamPlanCard(platform::ProviderContainer& container, common::Navigation navigation,
                 QWidget* parent = nullptr);
    // The route a tap opens now.
    QString target() const { return m_target; }
    // The texts shown now, top to bottom.
    QStringList lines() const { return m_lines; }
    void open();

private:
    void rebuild(const platform::AsyncValue<qe::ExamPlanState>& value);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    QVBoxLayout* m_root;
    QPointer<QWidget> m_body;
    QString m_target;
    QStringList m_lines;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    std::optional<platform::Consumer> m_consumer;
};

// The clock of the exam screens as a local date-time, to the millisecond.
QDateTime examNow(platform::ProviderContainer& container);

// Builds the screen of "/exams".
QWidget* examsScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::exams
