#pragma once

#include <QByteArray>

// The application's own fonts, bundled under the SIL Open Font License:
// Fira Sans (400, 500, 600) for text and Sora (variable weight) for numerals.
namespace quill::theme {

// Registers the bundled fonts with Qt's font database once per process; true when
// all of them loaded. UI thread.
bool ensureFonts();

// The bytes of the variable Sora font file (empty when missing).
const QByteArray& soraFontData();

}  // namespace quill::theme
