#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

// How the preset screens keep failures inside their entry points: a tap handler
// or a continuation after a wait runs through these, so a document error shows
// its message, anything else the generic error toast, and nothing leaves a slot.
// UI thread only.
namespace quill::features {

// The text of the generic error toast.
QString genericErrorText();

// The message shown for a failure: a SeqError's own text, otherwise the generic
// one.
QString failureText(std::exception_ptr error);

// Shows `error` as an error toast over `screen`; nothing when the screen is gone.
void showFailure(QWidget* screen, std::exception_ptr error) noexcept;

// Runs `action`, showing whatever it throws over `screen`.
void guarded(QWidget* screen, const std::function<void()>& action) noexcept;

// Starts `task` (already running) without waiting for it; what it throws is shown
// over `screen` while the screen still exists.
void launch(QWidget* screen, QCoro::Task<> task);

}  // namespace quill::features
