/*
 * Keeps the exam plan in the state container and mirrors it to the settings text. Each change
 * copies the current state, edits the copy and hands it to save, which sorts, publishes and then
 * writes it. Applying runs in a fixed order: compute the sessions, soft-delete the previous rows,
 * save presets, insert schedule rows, store the new ids and re-plan. The stored AppliedPlan is how
 * a later apply or unapply finds the rows it made.
 */
#include "exams/exam_plan_notifier.h"

#include "data/db.h"
#include "l10n/l10n.h"
#include "prayer/prayer_notifier.h"
#include "schedule/local_time.h"
#include "schedule/schedule_actions.h"
#include "state/core_providers.h"
#include "state/preset_actions.h"
#include "util/uuid.h"

#include <QCoroFuture>

#include <algorithm>

namespace quill::exams {

namespace {

const char* const kSwatches[] = {"lamp", "clay", "rose", "plum", "dusk", "sea", "leaf", "stone"};

constexpr int64_t kRemindMinutes = 15;
// Must match the constant of the same name in revision_planner.cpp: makePlan and apply each take
// min(daily minutes, 60), so with 90 minutes a day both the sessions and the presets are 60 long.
constexpr int kMaxSession = 60;

// The text is fixed when apply runs and stored with the plan, so a later change of language leaves
// existing labels as they are until the plan is applied again.
QString labelOf(const PlannedSession& session) {
    const auto texts = l10n::current();
    switch (session.kind) {
        case SessionKind::pastPaper:
            return texts->examPlanPastPaper();
        case SessionKind::general:
            return texts->examPlanRevision();
        case SessionKind::topic:
            return QString::fromStdString(session.topic.value_or(""));
    }
    return {};
}

}  // namespace

const char* swatchOf(size_t position) {
    // 8 is the length of kSwatches and must change with it; position 9 gives 9 % 8 = 1, "clay".
    return kSwatches[position % 8];
}

// No entry, empty text, text that is not JSON and JSON that fromJson rejects all end in the
// default state. A failure of the database read is not caught and leaves through the task.
QCoro::Task<ExamPlanState> ExamPlanNotifier::build() {
    const auto db = ref().read(state::databaseProvider);
    const data::SettingsMap settings = co_await db->readSettings();
    const auto found = settings.find("examPlan");
    if (found == settings.end() || found->second.empty()) co_return ExamPlanState{};
    const std::optional<Json> json = json::parse(found->second);
    if (!json) co_return ExamPlanState{};
    try {
        co_return ExamPlanState::fromJson(*json);
    } catch (const std::invalid_argument&) {
        co_return ExamPlanState{};
    }
}

ExamPlanState ExamPlanNotifier::current() const {
    const auto& value = state();
    return value.hasValue() ? value.value() : ExamPlanState{};
}

QCoro::Task<> ExamPlanNotifier::save(ExamPlanState next) {
    auto hold = keepAlive();
    // The stable sort keeps exams of one date in list order; apply takes swatches by position, so
    // the order decides colours too.
    std::stable_sort(next.exams.begin(), next.exams.end(),
                     [](const Exam& a, const Exam& b) { return a.date < b.date; });
    const auto db = ref().read(state::databaseProvider);
    // The text is made before setData, because next is moved from there.
    std::string text = json::dump(next.toJson());
    setData(std::move(next));
    auto writing = db->writeSetting("examPlan", std::move(text));
    co_await std::move(writing);
}

QCoro::Task<> ExamPlanNotifier::saveExam(Exam exam) {
    auto hold = keepAlive();
    ExamPlanState state = current();
    // Compares with exam.id, so it has to run before exam is moved from. A replaced exam then
    // sorts after others of its date.
    std::erase_if(state.exams, [&exam](const Exam& e) { return e.id == exam.id; });
    state.exams.push_back(std::move(exam));
    auto saving = save(std::move(state));
    co_await std::move(saving);
}

QCoro::Task<> ExamPlanNotifier::removeExam(std::string id) {
    auto hold = keepAlive();
    ExamPlanState state = current();
    std::erase_if(state.exams, [&id](const Exam& e) { return e.id == id; });
    auto saving = save(std::move(state));
    co_await std::move(saving);
}

QCoro::Task<> ExamPlanNotifier::setOptions(PlanOptions options) {
    auto hold = keepAlive();
    ExamPlanState next = current().copyWith(std::nullopt, options);
    auto saving = save(std::move(next));
    co_await std::move(saving);
}

// Soft-deletes: deletedAt is set and dirty raised, and the row stays in the table. With today the
// 4th, rows of the 3rd stay, those of the 4th and 5th go, and a row without a date counts as today
// and goes too. The dates are compared as text, which needs ymd to put the year first and pad with
// zeros.
QCoro::Task<> ExamPlanNotifier::removeSchedules(std::optional<AppliedPlan> applied, int64_t nowMs) {
    auto hold = keepAlive();
    if (!applied) co_return;
    const auto db = ref().read(state::databaseProvider);
    const std::string today = schedule::ymd(schedule::fromEpochMs(nowMs).date());
    for (const std::string& id : applied->scheduleIds) {
        const std::optional<data::ScheduleRow> row = co_await db->schedule(id);
        if (!row || row->deletedAt) continue;
        // Sessions of past days stay, so the history keeps what was planned.
        if (row->date.value_or(today) < today) continue;
        data::SchedulesCompanion change;
        change.updatedAt = nowMs;
        change.deletedAt = std::optional<int64_t>(nowMs);
        change.dirty = true;
        auto updating = db->updateSchedule(id, std::move(change));
        co_await std::move(updating);
    }
}

QCoro::Task<> ExamPlanNotifier::apply() {
    const auto keep = keepAlive();
    const ExamPlanState state = current();
    const auto db = ref().read(state::databaseProvider);
    // One clock reading serves the whole run, so the sessions, the cut-off for removal and the row
    // timestamps agree.
    const int64_t nowMs = state::nowMsOf(ref().read(state::clockProvider));
    const QDateTime now = schedule::fromEpochMs(nowMs);
    const BusyFn busy = ref().read(examBusyProvider);
    const std::vector<PlannedSession> plan = makePlan(state.exams, state.options, now, busy);

    auto removing = removeSchedules(state.applied, nowMs);
    co_await std::move(removing);

    const int len = std::min(state.options.sanitized().dailyMinutes, kMaxSession);
    const state::PresetActions presets = ref().read(state::presetActionsProvider);
    AppliedPlan applied;
    for (size_t i = 0; i < state.exams.size(); ++i) {
        const Exam& exam = state.exams[i];
        const bool planned =
            std::any_of(plan.begin(), plan.end(),
                        [&exam](const PlannedSession& s) { return s.examId == exam.id; });
        // An exam without sessions, such as one already past, gets no preset. presetIds therefore
        // covers the exams the sessions name, which the at() lookup below relies on.
        if (!planned) continue;
        std::optional<std::string> previous;
        if (state.applied) {
            if (const auto found = state.applied->presetIds.find(exam.id);
                found != state.applied->presetIds.end()) {
                const std::optional<data::PresetRow> row = co_await db->preset(found->second);
                // A preset deleted since the last apply is not reused: previous stays empty and
                // the id that save returns is recorded.
                if (row && !row->deletedAt) previous = row->id;
            }
        }
        // Every awaited call is made as a statement of its own: this compiler
        // destroys temporaries of an awaited call's arguments twice.
        const QString subject = QString::fromStdString(exam.subject);
        Json document = revisionPreset(subject, len);
        std::string name = revisionName(subject).toStdString();
        state::PresetActions::SaveOptions options;
        options.color = std::string(swatchOf(i));
        options.id = previous;
        auto saving = presets.save(std::move(document), std::move(name), std::move(options));
        const std::string id = co_await std::move(saving);
        applied.presetIds[exam.id] = id;
    }

    for (const PlannedSession& session : plan) {
        const std::string id = util::newUuid();
        applied.scheduleIds.push_back(id);
        applied.labels[id] = labelOf(session).toStdString();
        const QTime time = session.at.time();
        data::SchedulesInsertOptions columns;
        columns.date = std::optional<std::string>(schedule::ymd(session.at.date()));
        columns.start = std::string("ask");
        columns.remindMinutes = std::optional<int64_t>(kRemindMinutes);
        columns.dirty = true;
        data::SchedulesCompanion row = data::SchedulesCompanion::insert(
            id, applied.presetIds.at(session.examId), 0, time.hour() * 60 + time.minute(), nowMs,
            nowMs, std::move(columns));
        auto writing = db->saveSchedule(std::move(row));
        co_await std::move(writing);
    }

    // Built whole rather than with copyWith, which would keep the old applied plan. The re-plan
    // comes last, after the rows and the plan are written.
    ExamPlanState next{state.exams, state.options, std::move(applied)};
    auto saving = save(std::move(next));
    co_await std::move(saving);
    const schedule::ScheduleActions actions = ref().read(schedule::scheduleActionsProvider);
    auto replanning = actions.replan();
    co_await std::move(replanning);
}

// With nothing applied the removal returns at once, but the save and the re-plan still run.
QCoro::Task<> ExamPlanNotifier::unapply() {
    const auto keep = keepAlive();
    const ExamPlanState state = current();
    const int64_t nowMs = state::nowMsOf(ref().read(state::clockProvider));
    auto removing = removeSchedules(state.applied, nowMs);
    co_await std::move(removing);
    ExamPlanState next{state.exams, state.options, std::nullopt};
    auto saving = save(std::move(next));
    co_await std::move(saving);
    const schedule::ScheduleActions actions = ref().read(schedule::scheduleActionsProvider);
    auto replanning = actions.replan();
    co_await std::move(replanning);
}

const platform::Provider<std::map<std::string, std::string>> examLabelsProvider{
    [](platform::Ref& ref) -> std::map<std::string, std::string> {
        const auto& value = ref.watch(examPlanProvider);
        if (!value.hasValue() || !value.value().applied) return {};
        return value.value().applied->labels;
    },
    {.name = "examLabelsProvider"}};

const platform::Provider<BusyFn> examBusyProvider{
    [](platform::Ref& ref) -> BusyFn {
        const prayer::PlanBusy planBusy = ref.watch(prayer::planBusyProvider);
        // planBusy is captured by value, so the function stays usable after the provider call
        // returns; each call asks for one day, named by its local start.
        return [planBusy](QDate day) {
            BusyMinutes minutes;
            for (const auto& [start, end] : planBusy(schedule::startOfDay(day))) {
                minutes.emplace_back(static_cast<int>(start), static_cast<int>(end));
            }
            return minutes;
        };
    },
    {.name = "examBusyProvider"}};

}  // namespace quill::exams
