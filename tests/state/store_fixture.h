#pragma once

#include "data/db.h"
#include "data/db_test_support.h"
#include "platform/state.h"
#include "platform/timer_service.h"
#include "platform/wait_task.h"
#include "state/core_providers.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A fresh store in a temporary folder and a state container bound to it, with a
// clock that only moves by hand. The base of the fixtures of the state and the
// session runtime: a fixture binds more through baseOverrides and
// containerTimers.
class StoreFixture : public ::testing::Test {
protected:
    StoreFixture()
        : db(std::make_shared<quill::data::AppDatabase>(
              quill::data::AppDatabase::Options{.supportFolder = dir.path()})) {}

    // The container, made on first use with baseOverrides, then `extraOverrides`.
    quill::platform::ProviderContainer& container() {
        if (!m_container) {
            std::vector<quill::platform::Override> overrides = baseOverrides();
            for (auto& o : extraOverrides) overrides.push_back(std::move(o));
            m_container = std::make_unique<quill::platform::ProviderContainer>(std::move(overrides),
                                                                               containerTimers());
        }
        return *m_container;
    }
    // Destroys the container, as the program's end does; the store stays.
    void dropContainer() { m_container.reset(); }

    // The database and the clock, which reads `now`.
    virtual std::vector<quill::platform::Override> baseOverrides() {
        return {
            quill::state::databaseProvider.overrideWithValue(db),
            quill::state::clockProvider.overrideWithValue([this] { return now; }),
        };
    }
    // The container's timers; none: the event loop's.
    virtual quill::platform::TimerService* containerTimers() { return nullptr; }

    // The result of an awaitable, rethrowing its failure. (QCoro::waitFor alone
    // never returns when the awaited work throws.)
    template <class T>
    T wait(QFuture<T> future) {
        return wait(asTask(std::move(future)));
    }
    template <class T>
    T wait(QCoro::Task<T> task) {
        return quill::platform::waitTask(std::move(task));
    }

    // Turns the event loop until `done` holds (false after `timeoutMs`).
    static bool spinUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
        return quill::data::testing::spinUntil(done, timeoutMs);
    }

    QTemporaryDir dir;
    std::shared_ptr<quill::data::AppDatabase> db;
    double now = 1'700'000'000.0;
    std::vector<quill::platform::Override> extraOverrides;

private:
    template <class T>
    static QCoro::Task<T> asTask(QFuture<T> future) {
        if constexpr (std::is_void_v<T>) {
            co_await future;
        } else {
            co_return co_await future;
        }
    }

    std::unique_ptr<quill::platform::ProviderContainer> m_container;
};
