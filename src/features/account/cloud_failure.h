#pragma once

#include <QString>
#include <QWidget>

#include <exception>

// How the account screens show a failed request. UI thread only.
namespace quill::features::account {

// An error toast over `context`: the server's detail for an ApiException, else
// `unreachable` (the screen family's could-not-reach text). Nothing when `context`
// is null.
void showCloudFailure(QWidget* context, std::exception_ptr error, const QString& unreachable);

}  // namespace quill::features::account
