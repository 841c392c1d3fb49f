#pragma once

#include "data/db.h"

#include <QCoroTask>

#include <memory>
#include <string>

namespace quill::cloud {

// This installation's id: the settings key "deviceId" when stored; otherwise a new
// random UUID (version 4), stored first. Two calls at once store one id. Fails
// only with the database's error. UI thread.
QCoro::Task<std::string> deviceId(std::shared_ptr<data::AppDatabase> db);

}  // namespace quill::cloud
