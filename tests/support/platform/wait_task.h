#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

// Runs a task to its end in a nested event loop and answers its value or rethrows
// its failure. (QCoro::waitFor alone never returns from a task that throws.)
//
//     const Json reply = waitTask(api->get("/me"));
//     EXPECT_THROW(waitTask(api->get("/gone")), ApiException);
namespace quill::platform {

namespace detail {

template <class T>
auto catchingTask(QCoro::Task<T> task, std::exception_ptr* error)
    -> QCoro::Task<std::conditional_t<std::is_void_v<T>, void, std::optional<T>>> {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            co_return std::optional<T>(co_await std::move(task));
        }
    } catch (...) {
        *error = std::current_exception();
    }
    if constexpr (!std::is_void_v<T>) co_return std::nullopt;
}

}  // namespace detail

template <class T>
T waitTask(QCoro::Task<T> task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(detail::catchingTask(std::move(task), &error));
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<T> value = QCoro::waitFor(detail::catchingTask(std::move(task), &error));
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
}

}  // namespace quill::platform
