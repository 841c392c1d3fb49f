#include "platform/router_result.h"

#include <QCoroSignal>

#include <memory>

namespace quill::platform {

QCoro::Task<std::any> pushForResult(Router& router, Location location, std::any extra) {
    auto result = std::make_shared<PageResult>();
    bool done = false;
    router.pushForResult(location, std::move(extra), [result, &done](std::any value) {
        result->value = std::move(value);
        done = true;
        Q_EMIT result->arrived();
    });
    // An answer given at once (no page was opened) needs no wait.
    if (!done) co_await qCoro(result.get(), &PageResult::arrived);
    co_return std::move(result->value);
}

}  // namespace quill::platform
