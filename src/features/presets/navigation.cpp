/*
 * Escapes an id for use in a route: "a/b" becomes "a%2Fb".
 */
#include "features/presets/navigation.h"

#include <QUrl>

namespace quill::features {

QString pathSegment(const std::string& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(value)));
}

}  // namespace quill::features
