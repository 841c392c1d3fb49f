/*
 * Carries out the task operations as database writes. The public methods read the database and the
 * clock through the container reference, then hand them to free coroutines that own their
 * arguments. Edits to a task are partial rows that also set the update time and the dirty flag.
 * Answers and ratings are kept as encoded text on the session, so changing one means reading the
 * text, altering it and writing all of it back. Adding a done task chains two of these steps: the
 * row is saved first, then answered.
 */
#include "tasks/task_actions.h"

#include "state/core_providers.h"
#include "state/review.h"
#include "state/settings_notifier.h"
#include "util/uuid.h"

#include <QCoroFuture>
#include <QString>

#include <algorithm>

namespace quill::tasks {
namespace {

using data::AppDatabase;
using data::TasksCompanion;
using Db = std::shared_ptr<AppDatabase>;

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

// The arguments are taken by value so that they live in the coroutine's frame until the write
// ends, after the calling method has returned its task.
QCoro::Task<> updateTaskRow(Db db, std::string id, TasksCompanion changes) {
    co_await db->updateTask(std::move(id), std::move(changes));
}

QCoro::Task<std::string> addTask(platform::Ref ref, Db db, int64_t now, std::string presetId,
                                 std::string title, TaskActions::AddOptions options) {
    const std::string id = util::newUuid();
    std::optional<int64_t> to = options.to;
    // A range of one round is stored without an end: 2 to 2 becomes round 2 alone, while 2 to 4
    // keeps both.
    if (!to || to == options.from) to = std::nullopt;
    // The creation time doubles as the position, so a task added later gets a larger one.
    TasksCompanion row = TasksCompanion::insert(id, std::move(presetId), trimmed(title), now, now,
                                                {.period = options.period,
                                                 .round = options.from,
                                                 .roundTo = to,
                                                 .every = options.every,
                                                 .position = now});
    co_await db->saveTask(std::move(row));
    // The container reference may have been unmounted while the save was awaited. The setup step
    // is then skipped, but the task is stored and its id is still returned.
    if (ref.mounted()) {
        // Arguments of awaited coroutines are named first: this compiler destroys a
        // temporary inside a co_await expression twice.
        std::string step = "task";
        co_await ref.read(state::settingsProvider.notifier()).markSetup(std::move(step));
    }
    co_return id;
}

QCoro::Task<> answerTask(Db db, state::ClockFn clock, std::string sessionId, data::TaskRow task,
                         std::optional<TaskState> state) {
    const std::optional<data::SessionRow> session = co_await db->session(sessionId);
    auto answers = answersOf(session ? session->tasks : std::nullopt);
    // An existing answer is changed in place, so the other entries keep their order and a task
    // does not get a second entry.
    const auto it = std::find_if(answers.begin(), answers.end(),
                                 [&](const auto& entry) { return entry.first == task.id; });
    if (state) {
        if (it != answers.end()) {
            it->second = *state;
        } else {
            answers.emplace_back(task.id, *state);
        }
    } else if (it != answers.end()) {
        answers.erase(it);
    }
    // The list is written back even when nothing changed, for instance when an answer that was not
    // there is removed.
    co_await db->setSessionTasks(sessionId, encodeAnswers(answers));
    // A recurring task can be answered anew in each session, so its answer stays with the session
    // and gives the row no done time.
    if (task.every) co_return;
    const int64_t now = state::nowMsOf(clock);
    TasksCompanion changes;
    // Only "done" sets the time. Any other answer, or none, clears it, which reopens a task that
    // was ticked by mistake.
    changes.doneAt = state == TaskState::done ? std::optional<int64_t>(now) : std::nullopt;
    changes.updatedAt = now;
    changes.dirty = true;
    co_await db->updateTask(task.id, std::move(changes));
}

QCoro::Task<> addDoneTask(platform::Ref ref, Db db, state::ClockFn clock, std::string sessionId,
                          std::string presetId, std::string title) {
    const int64_t now = state::nowMsOf(clock);
    // Default options make a one-off task without a period or rounds, so answering it below also
    // sets its done time.
    TaskActions::AddOptions options;
    const std::string id =
        co_await addTask(ref, db, now, std::move(presetId), std::move(title), std::move(options));
    // Answering needs the full row, so it is read back by the new id; if it is not found, no
    // answer is recorded.
    const std::optional<data::TaskRow> row = co_await db->task(id);
    if (row) {
        // Named before the call for the reason given in addTask.
        const std::optional<TaskState> done = TaskState::done;
        co_await answerTask(db, clock, std::move(sessionId), *row, done);
    }
}

QCoro::Task<> rateSession(Db db, std::string sessionId, int periodIndex, int stars) {
    const std::optional<data::SessionRow> session = co_await db->session(sessionId);
    const std::optional<std::string> review = session ? session->review : std::nullopt;
    // The existing ratings are read first because the whole "ratings" entry is replaced below;
    // without them, rating one period would drop the others.
    std::map<int, int> ratings = state::ratingsOf(review);
    ratings[periodIndex] = std::clamp(stars, 1, 5);
    // A missing, empty or unreadable review, or one that is not an object, starts from this empty
    // object. Otherwise the parsed review takes its place and its other keys survive.
    Json object = Json::object();
    if (review && !review->empty()) {
        if (std::optional<Json> parsed = json::parse(*review); parsed && parsed->is_object()) {
            object = std::move(*parsed);
        }
    }
    // JSON keys are strings, so the period index is written as text. With period 0 rated 4, giving
    // period 1 nine stars stores {"0": 4, "1": 5}.
    Json map = Json::object();
    for (const auto& [index, value] : ratings) map[std::to_string(index)] = value;
    object["ratings"] = std::move(map);
    co_await db->setSessionReview(sessionId, json::dump(object));
}

}  // namespace

QCoro::Task<std::string> TaskActions::add(std::string presetId, std::string title,
                                          AddOptions options) const {
    // The time is taken when the method is called, not when the save runs.
    return addTask(m_ref, m_ref.read(state::databaseProvider),
                   state::nowMsOf(m_ref.read(state::clockProvider)), std::move(presetId),
                   std::move(title), std::move(options));
}

QCoro::Task<> TaskActions::addDone(std::string sessionId, std::string presetId,
                                   std::string title) const {
    // The clock itself is passed on, since adding and answering each read their own time.
    return addDoneTask(m_ref, m_ref.read(state::databaseProvider), m_ref.read(state::clockProvider),
                       std::move(sessionId), std::move(presetId), std::move(title));
}

QCoro::Task<> TaskActions::tick(std::string sessionId, data::TaskRow task, bool ticked) const {
    return answer(std::move(sessionId), std::move(task),
                  ticked ? std::optional<TaskState>(TaskState::done) : std::nullopt);
}

QCoro::Task<> TaskActions::answer(std::string sessionId, data::TaskRow task,
                                  std::optional<TaskState> state) const {
    return answerTask(m_ref.read(state::databaseProvider), m_ref.read(state::clockProvider),
                      std::move(sessionId), std::move(task), state);
}

QCoro::Task<> TaskActions::rate(std::string sessionId, int periodIndex, int stars) const {
    return rateSession(m_ref.read(state::databaseProvider), std::move(sessionId), periodIndex,
                       stars);
}

QCoro::Task<> TaskActions::move(std::string taskId, std::string presetId) const {
    TasksCompanion changes;
    changes.presetId = std::move(presetId);
    // Assigning an empty optional writes "no value" to the column, whereas a field left unassigned
    // is not part of the change. The period and rounds refer to the old preset's timeline and
    // would not fit the new one.
    changes.period = std::optional<std::string>();
    changes.round = std::optional<int64_t>();
    changes.roundTo = std::optional<int64_t>();
    changes.updatedAt = state::nowMsOf(m_ref.read(state::clockProvider));
    changes.dirty = true;
    return updateTaskRow(m_ref.read(state::databaseProvider), std::move(taskId),
                         std::move(changes));
}

// No session is involved, so only the row gets a done time and no answer is recorded.
QCoro::Task<> TaskActions::finish(std::string taskId) const {
    const int64_t now = state::nowMsOf(m_ref.read(state::clockProvider));
    TasksCompanion changes;
    changes.doneAt = std::optional<int64_t>(now);
    changes.updatedAt = now;
    changes.dirty = true;
    return updateTaskRow(m_ref.read(state::databaseProvider), std::move(taskId),
                         std::move(changes));
}

QCoro::Task<> TaskActions::remove(std::string taskId) const {
    const int64_t now = state::nowMsOf(m_ref.read(state::clockProvider));
    TasksCompanion changes;
    // The row stays in the table with a deletion time, and is marked dirty like any other edit.
    changes.deletedAt = std::optional<int64_t>(now);
    changes.updatedAt = now;
    changes.dirty = true;
    return updateTaskRow(m_ref.read(state::databaseProvider), std::move(taskId),
                         std::move(changes));
}

}  // namespace quill::tasks
