/*
 * Makes a candidate UUID on each call and lets data::keepSetting decide whether it or a stored id
 * is returned.
 */
#include "cloud/device_id.h"

#include "data/sync_store.h"

#include <QCoroFuture>
#include <QUuid>

namespace quill::cloud {

QCoro::Task<std::string> deviceId(std::shared_ptr<data::AppDatabase> db) {
    const std::string fresh = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    co_return co_await data::keepSetting(*db, "deviceId", fresh);
}

}  // namespace quill::cloud
