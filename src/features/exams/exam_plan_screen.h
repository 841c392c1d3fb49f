#pragma once

#include "exams/exam_plan.h"
#include "exams/revision_planner.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n.h"
#include "platform/consumer.h"
#include "platform/router_view.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace quill::ui {
class FocusInput;
class IconAction;
class PrimaryButton;
class QuietButton;
class SectionLabel;
}  // namespace quill::ui

// How sure the student is of each topic ("/exams/topics") and the revision plan that
// follows from it ("/exams/plan"): the countdown, a two-week grid with a mark per
// session, the next sessions, and putting the plan on the schedule or taking it off.
namespace quill::features::exams {

namespace qe = quill::exams;

// "Today", "Tomorrow", or the weekday name and day of the month, by calendar date.
QString planDayName(const l10n::AppLocalizations& t, const QDateTime& at, QDate today);

// The title of a planned session: subject, then the topic, "Past paper" or
// "Revision".
QString sessionTitle(const l10n::AppLocalizations& t, const qe::PlannedSession& session,
                     const std::vector<qe::Exam>& exams);
// Its caption: how sure the topic was (topic sessions only), then the length and
// start time.
QString sessionCaption(const l10n::AppLocalizations& t, const qe::PlannedSession& session);

// The topics of one exam: the list with a confidence choice each, and a field to add
// one. The field keeps what is typed while the exam changes around it.
class TopicSection : public QWidget {
    Q_OBJECT
public:
    TopicSection(platform::ProviderContainer& container,
                 std::shared_ptr<const l10n::AppLocalizations> texts, qe::Exam exam,
                 QWidget* parent = nullptr);

    const qe::Exam& exam() const { return m_exam; }
    // Shows the exam as stored now.
    void setExam(qe::Exam exam);
    QString input() const;
    void setInput(const QString& text);
    // Adds the typed topic (trimmed, "okay") and empties the field.
    void add();
    void remove(size_t index);
    void setConfidence(size_t index, qe::Confidence confidence);
    ui::IconAction* addButton() const { return m_add; }

private:
    void rebuildList();
    void refreshAdd();
    void store(std::vector<qe::Topic> topics);

    platform::ProviderContainer& m_container;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    qe::Exam m_exam;
    ui::SectionLabel* m_title;
    QVBoxLayout* m_listBox;
    QPointer<QWidget> m_list;
    ui::FocusInput* m_input;
    ui::IconAction* m_add;
};

class TopicsScreen : public QWidget {
    Q_OBJECT
public:
    TopicsScreen(platform::ProviderContainer& container, common::Navigation navigation,
                 QWidget* parent = nullptr);
    // The sections in their order.
    QList<TopicSection*> sections() const;

private:
    void build();
    void showExams(const std::vector<qe::Exam>& exams);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::vector<qe::Exam> m_exams;
    QVBoxLayout* m_root;
    QPointer<QWidget> m_frame;
    QVBoxLayout* m_sectionsBox = nullptr;
    std::map<std::string, QPointer<TopicSection>> m_sections;
    std::optional<platform::Consumer> m_consumer;
};

// The two-week grid: this week from Monday and the next, a flag on exam days and
// up to four bars a day in the exams' colours. One accessibility element.
class PlanGrid : public QWidget {
    Q_OBJECT
public:
    struct Cell {
        QDate date;
        bool today = false;
        bool exam = false;
        std::vector<std::string> bars;  // swatch names, plan order
    };

    PlanGrid(std::shared_ptr<const l10n::AppLocalizations> texts,
             const std::vector<qe::PlannedSession>& plan, const std::vector<qe::Exam>& exams,
             QDate today, QWidget* parent = nullptr);

    const std::vector<Cell>& cells() const { return m_cells; }
    QRectF cellRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::vector<Cell> m_cells;
};

class ExamPlanScreen : public QWidget {
    Q_OBJECT
public:
    ExamPlanScreen(platform::ProviderContainer& container, common::Navigation navigation,
                   QWidget* parent = nullptr);

    const std::vector<qe::PlannedSession>& plan() const { return m_sessions; }
    // Puts the plan on the schedule, then goes to the plan tab.
    void apply();
    // Asks, then takes the plan off the schedule.
    void askUnapply();
    PlanGrid* grid() const { return m_grid; }

private:
    void rebuild();

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    qe::ExamPlanState m_state;
    qe::BusyFn m_busy;
    std::vector<qe::PlannedSession> m_sessions;
    bool m_busyAction = false;
    QVBoxLayout* m_root;
    QPointer<QWidget> m_frame;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;  // from the texts entry
    PlanGrid* m_grid = nullptr;
    std::optional<platform::Consumer> m_consumer;
};

// Build the screens of "/exams/topics" and "/exams/plan".
QWidget* topicsScreen(const platform::ScreenContext& ctx);
QWidget* examPlanScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::exams
