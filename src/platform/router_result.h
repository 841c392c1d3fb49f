#pragma once

#include "platform/router.h"

#include <QCoroTask>
#include <QObject>

#include <any>

// Awaiting the value a pushed page closes with. UI thread only.
namespace quill::platform {

// Carries one page result from the router's callback to the awaiting coroutine.
class PageResult : public QObject {
    Q_OBJECT
public:
    std::any value;
Q_SIGNALS:
    void arrived();
};

// Pushes `location` and completes with the value the page is popped with
// (Router::popWith), or an empty value when it closes any other way. The awaiting
// caller must check that its own screen still exists before touching it.
QCoro::Task<std::any> pushForResult(Router& router, Location location, std::any extra = {});

}  // namespace quill::platform
