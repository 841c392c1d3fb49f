#pragma once

// The one entry point of the application library.
//
// The program `quillmere` loads `data/libapp.so`, resolves the symbol named by
// kAppEntrySymbol and calls it once, on the UI thread, after QApplication exists.
// `host` is the program's top-level window; the library builds the interface
// inside it and shows it. `argv` holds the command-line arguments without the
// program's name, as UTF-8. The return value is 0 when the application started;
// any other value asks the program to end with exit code 1.

class QWidget;

#define QUILL_APP_ENTRY_SYMBOL "quill_app_start"

extern "C" {
using QuillAppStartFn = int (*)(QWidget* host, int argc, const char* const* argv);
}
