#pragma once

#include <QByteArray>
#include <QString>

// The application's own fonts, bundled under the SIL Open Font License:
// Fira Sans (400, 500, 600) for text and Sora (variable weight) for numerals.
namespace quill::theme {

// Registers the bundled fonts with Qt's font database once per process; true when
// all of them loaded. UI thread.
bool ensureFonts();

// The family under which the bundled Fira Sans face nearest to `weight` is
// registered. The 500 and 600 files name themselves "Fira Sans Medium" and
// "Fira Sans SemiBold", so a request for "Fira Sans" at those weights would fall
// back to the regular face; text styles ask for this family instead. "Fira Sans"
// when the fonts could not be loaded. UI thread.
QString textFamilyFor(int weight);

// The bytes of the variable Sora font file (empty when missing).
const QByteArray& soraFontData();

}  // namespace quill::theme
