#pragma once

#include "data/db.h"
#include "platform/state.h"
#include "state/core_providers.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// A fresh store in a temporary folder and a state container bound to it, with a
// clock that only moves by hand.
class StoreFixture : public ::testing::Test {
protected:
    StoreFixture()
        : db(std::make_shared<quill::data::AppDatabase>(
              quill::data::AppDatabase::Options{.supportFolder = dir.path()})) {}

    // The container, made on first use with the database, the hand clock and
    // `extraOverrides`.
    quill::platform::ProviderContainer& container() {
        if (!m_container) {
            std::vector<quill::platform::Override> overrides = {
                quill::state::databaseProvider.overrideWithValue(db),
                quill::state::clockProvider.overrideWithValue([this] { return now; }),
            };
            for (auto& o : extraOverrides) overrides.push_back(std::move(o));
            m_container =
                std::make_unique<quill::platform::ProviderContainer>(std::move(overrides));
        }
        return *m_container;
    }

    template <class T>
    T wait(QFuture<T> future) {
        return QCoro::waitFor(asTask(std::move(future)));
    }
    template <class T>
    T wait(QCoro::Task<T> task) {
        return QCoro::waitFor(std::move(task));
    }

    // Turns the event loop until `done` holds (false after `timeoutMs`).
    static bool spinUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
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
