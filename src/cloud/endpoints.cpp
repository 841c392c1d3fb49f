/*
 * Builds the device objects for sign-in and refresh bodies as JSON, passing each QString on as
 * UTF-8 through toStdString.
 */
#include "cloud/endpoints.h"

#include "cloud/device_label.h"

namespace quill::cloud::endpoints {

Json deviceObject(const QString& id, const QString& name, const QString& os) {
    return Json{{"id", id.toStdString()},
                {"name", name.toStdString()},
                {"os", os.toStdString()},
                {"platform", kDevicePlatform}};
}

Json refreshDevice(const QString& name, const QString& os) {
    return Json{{"name", name.toStdString()}, {"os", os.toStdString()}};
}

}  // namespace quill::cloud::endpoints
