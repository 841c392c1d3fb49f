#pragma once

// The kit's motion switch: with reduced motion every transition of the kit ends at
// once (the platform's reduced-motion setting, and tests). UI thread.
namespace quill::ui {

bool reducedMotion();
void setReducedMotion(bool reduced);

// `ms`, or 0 under reduced motion.
int motionMs(int ms);

}  // namespace quill::ui
