#pragma once

#include "platform/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

// The age-band gate of the features for people aged 13 and over, offered through
// the container so that areas the account area builds on can use it. Start-up binds
// the account area's gate. UI thread only.
namespace quill::features::common {

// Completes with true when the caller may go on; may ask over `context` while it is
// still shown.
using AgeGate =
    std::function<QCoro::Task<bool>(QPointer<QWidget> context, platform::ProviderContainer&)>;
inline const platform::Provider<AgeGate> ageGateProvider{[](platform::Ref&) { return AgeGate{}; },
                                                         {.name = "ageGateProvider"}};

// Passes the bound gate; an unbound gate refuses.
QCoro::Task<bool> passAgeGate(QPointer<QWidget> context, platform::ProviderContainer& container);

}  // namespace quill::features::common
