/*
 * Finds a session stored as running, rebuilds it as a run and hands it to the scenes and the app
 * blocker. A local run comes first, then the setting, and only then is the database asked. The
 * followed id lives from one refresh to the next: it lets the first refresh that finds nothing
 * pass an empty run to both services, while later ones return early.
 */
#include "surfaces/scene_follower.h"

#include "data/db_g.h"
#include "data/sql_value.h"
#include "engine/run.h"
#include "run/run_controller.h"
#include "state/core_providers.h"
#include "state/session_record.h"
#include "state/settings_notifier.h"

#include <QCoroFuture>

namespace quill::surfaces {

namespace {

// Every sessions row stored as running and not deleted, latest start first.
QFuture<std::vector<data::SessionRow>> runningRows(data::AppDatabase& database) {
    return database.sql().run<std::vector<data::SessionRow>>([](data::SqlConnection& c) {
        const data::SessionsTable table;
        const std::string sql = "SELECT " + table.selectList() + " FROM " +
                                data::quoteIdentifier(table.actualTableName()) + " WHERE " +
                                data::quoteIdentifier(table.column("status").name) + " = ? AND " +
                                data::quoteIdentifier(table.column("deletedAt").name) +
                                " IS NULL ORDER BY " +
                                data::quoteIdentifier(table.column("startedAt").name) + " DESC";
        std::vector<data::SessionRow> rows;
        for (const auto& row : c.query(sql, {data::SqlValue(std::string("running"))})) {
            rows.push_back(table.map(row));
        }
        return rows;
    });
}

}  // namespace

QCoro::Task<run::RunPtr> otherDeviceRun(std::shared_ptr<data::AppDatabase> database, double now) {
    const auto rows = co_await runningRows(*database);
    // Rows come latest start first, so the first that passes wins. The stored status alone is not
    // enough: a row still marked running whose timeline is over by `now` computes as done, and the
    // loop moves on to an older one.
    for (const auto& row : rows) {
        try {
            const auto record = state::SessionRecord::fromRow(row);
            if (!record.timeline()) continue;
            const auto status = engine::stateAt(*record.timeline(), record.session(), now).status;
            if (status == engine::Status::done || status == engine::Status::ended) continue;
            // The timeline gets shared ownership of its own here, because `record` ends with this
            // pass of the loop.
            co_return std::make_shared<const run::ActiveRun>(
                record.id(), record.presetId(), record.presetName(), makeJson(record.preset()),
                std::make_shared<const engine::Timeline>(*record.timeline()), record.session());
        } catch (const std::exception&) {
            // A row that cannot be read is passed over.
        }
    }
    co_return run::RunPtr{};
}

SceneFollower::SceneFollower(platform::ProviderContainer& container) : m_container(container) {}

QCoro::Task<> SceneFollower::refresh() {
    if (m_container.read(run::runProvider)) {
        m_followedId.reset();
        co_return;
    }
    // Read once before the query, so the choice of session and both follow calls work with the
    // same moment.
    const double now = m_container.read(state::clockProvider)();
    run::RunPtr other;
    if (m_container.read(state::settingsProvider)->followOtherDevices) {
        other = co_await otherDeviceRun(m_container.read(state::databaseProvider), now);
    }
    // Nothing found and nothing followed before means there is nothing to release, so the services
    // are left alone.
    if (!other && !m_followedId) co_return;
    m_followedId = other ? std::optional<std::string>(other->id()) : std::nullopt;
    const auto scenes = m_container.read(run::scenesProvider);
    co_await scenes->follow(other, now);
    // Named before the awaits: GCC 12 destroys a conditional's temporaries twice
    // inside co_await.
    const auto settings = m_container.read(state::settingsProvider);
    // With blocking switched off the blocker gets an empty run even while the scenes follow the
    // session, so turning the setting off mid-session reaches it at the next refresh.
    const run::RunPtr blocked = settings->blockApps ? other : nullptr;
    const auto blocker = m_container.read(run::appBlockerProvider);
    co_await blocker->follow(blocked, settings->blockedApps, now);
}

}  // namespace quill::surfaces
