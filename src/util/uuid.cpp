/*
 * Makes random UUID texts with Qt's QUuid, without its default braces.
 */
#include "util/uuid.h"

#include <QUuid>

namespace quill::util {

std::string newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

}  // namespace quill::util
