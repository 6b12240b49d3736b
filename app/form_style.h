// What every form of the program shares: the designed font, the dialog
// set-up, and named child widgets placed at their designed geometry.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>

class QCheckBox;
class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The forms' designed font: "MS Sans Serif" 8 points (fontconfig picks the
// nearest installed face), which the designed sizes and positions fit.
inline QFont form_font() { return QFont(QStringLiteral("MS Sans Serif"), 8); }

// The window flags of the program's dialogs: a title and no system buttons.
constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// A modal dialog's name, font and title; a fixed size unless size is empty.
void set_up_dialog(QDialog* dialog, const char* name, const QString& title, QSize size);
// The texts through the language file, the window title included.
void translate_form(QWidget* form);

QLabel* make_label(QWidget* parent, const char* name, const QString& text, QRect geometry);
QPushButton* make_button(QWidget* parent, const char* name, const QString& text, QRect geometry);
QFrame* make_frame(QWidget* parent, const char* name, QRect geometry, int style);
QGroupBox* make_group(QWidget* parent, const char* name, const QString& title, QRect geometry);
QCheckBox* make_check(QWidget* parent, const char* name, const QString& text, QRect geometry);
QLineEdit* make_field(QWidget* parent, const char* name, int max_length, QRect geometry);
// A field whose text, pasted text included, is held to digits.
QLineEdit* make_digit_field(QWidget* parent, const char* name, int max_length, QRect geometry);
