// What the application object gets before any window: its name, its icon,
// and Qt's own translations for the interface language.
#pragma once

#include <cstdio>

class QApplication;

// The application's name and icon. No display name is set: Qt would append
// it to every window title.
void set_up_application(QApplication& app);

// Loads Qt's translations (the file, print, colour and message dialogs) for
// the interface language: French, or the language code the language file
// gives as the replacement of "fr". False when none was found.
bool install_qt_translations(QApplication& app);

// The answer to --check-data: one line per data file on out, the path it is
// read from or "missing", then the missing book or databases on err, named
// as the status strip names them. Returns 0 when the book and every
// database of two or three pieces were found, 1 otherwise (the four-piece
// ones, the weights and the language file are listed only).
int report_data_files(std::FILE* out, std::FILE* err);
