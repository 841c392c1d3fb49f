/*
 * A function-local static holds the switch, off at first; changing it affects only durations
 * requested afterwards.
 */
#include "ui/motion.h"

namespace quill::ui {

namespace {
bool& flag() {
    static bool reduced = false;
    return reduced;
}
}  // namespace

bool reducedMotion() {
    return flag();
}
void setReducedMotion(bool reduced) {
    flag() = reduced;
}
int motionMs(int ms) {
    return flag() ? 0 : ms;
}

}  // namespace quill::ui
