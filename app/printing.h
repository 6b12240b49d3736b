// Printing from the "Imprimer" menu: the move list with the final position,
// or the current position as a large board. Lengths are millimetres turned
// into printer dots by the page geometry.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPainter;
class QPrinter;
class TForm1;

// Dots per millimetre across and down, and the page in dots.
struct PageGeometry {
  double mm_x = 1, mm_y = 1;
  int width = 0, height = 0;
  int dx(double mm) const { return static_cast<int>(mm * mm_x); }
  int dy(double mm) const { return static_cast<int>(mm * mm_y); }
};
PageGeometry page_geometry(const QPrinter& printer);

// Where the move list's lines and the board under them go: each line's page
// (0 first, counted within one copy), column (0 or 1) and top-left corner;
// then the board's.
struct PlacedItem {
  int page = 0, column = 0, x = 0, y = 0;
};
struct MoveListLayout {
  std::vector<PlacedItem> lines;
  PlacedItem board;  // y: the top of the line the board sits under
  int pages = 1;
};
// content_top: where PrintPageHeader leaves the content; line_height in dots.
MoveListLayout layout_move_list(const PageGeometry& page, int content_top, int line_height,
                                int lines);

// The number of copies wanted, 0 for none (no printer and no file chosen, or
// the dialog cancelled).
int PreparePrinter(TForm1& form, QPrinter& printer);
// "title" then the smaller "subtitle" on the same bottom line above a rule;
// returns the content's top.
int PrintPageHeader(QPainter& painter, const PageGeometry& page, const QString& title,
                    const QString& subtitle);
void DrawPrintFrame(QPainter& painter, int x, int y, int w, int h, int v, int hz);
void PrintMoveList(TForm1& form, const QString& title, const QString& subtitle,
                   const QStringList& lines);
void PrintBoard(TForm1& form, const QString& title, const QString& subtitle);

// Instead of asking the system and showing the print dialog (tests): whether a
// printer is installed, and the dialog (true for "Print").
extern std::function<bool()> printers_installed_hook;
extern std::function<bool(QPrinter&)> print_dialog_hook;
