// Passes the texts of a window's widgets through the language file (see
// support/language.h). Which texts are translated depends on the widget's
// exact class, as the table in translate.cpp says; a class derived from one
// of them is left alone, so a window of our own class translates its own
// title with TranslateString.
#pragma once

class QObject;
class QString;

// Translates owner (when it is exactly a plain QWidget, QDialog or
// QMainWindow: its title) and every object below it in the object tree.
void TranslateComponents(QObject* owner);

// TranslateString for Qt texts (UTF-8 both ways).
QString tr_altai(const QString& text);
QString tr_altai(const char* text);
