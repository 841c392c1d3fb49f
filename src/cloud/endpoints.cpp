#include "cloud/endpoints.h"

namespace quill::cloud::endpoints {

Json deviceObject(const QString& id, const QString& name, const QString& os) {
    // The server knows this program by the platform name it was first built for.
    return Json{{"id", id.toStdString()},
                {"name", name.toStdString()},
                {"os", os.toStdString()},
                {"platform", "windows"}};
}

Json refreshDevice(const QString& name, const QString& os) {
    return Json{{"name", name.toStdString()}, {"os", os.toStdString()}};
}

}  // namespace quill::cloud::endpoints
