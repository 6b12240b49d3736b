// The main window's right frame and notebook: the clocks and counts, the
// search report, the move list and the set-up page, and their events.
#include "app/form1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>

#include "app/altaier.h"
#include "app/board_view.h"
#include "app/evaluation_graph.h"
#include "app/form_style.h"
#include "app/window_glyphs.h"
#include "game/mailbox.h"
#include "support/language.h"

using namespace altai;

namespace {

// A fixed-pitch face keeps the columns of the report and of the move list aligned. The headings of
// the move list are measured with this same font, so a change here moves them too.
QFont list_font() { return QFont(QStringLiteral("Courier New"), 9); }

}  // namespace

// ---------------------------------------------------------------------------
// Layout

void TForm1::build_right_frame() {
  // The pictures belong to the board widget, so the board must exist before this method runs.
  const BoardPictures& pics = board->pictures;
  Image1->setPixmap(QPixmap::fromImage(pics.Img_DB.scaled(24, 24, Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation)));
  Image2->setPixmap(QPixmap::fromImage(pics.Img_DN.scaled(24, 24, Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation)));
  // One row describes a player's clock box. The fields are addresses of the form's own control
  // pointers, so the loop below can create each widget and store it in the right member.
  struct Box {
    QFrame** frame;
    const char* frame_name;
    QLabel** icon;
    const char* icon_name;
    QLabel** clock;
    const char* clock_name;
    QLabel** man;
    const char* man_name;
    QLabel** count;
    const char* count_name;
    int x;
    const QImage* picture;
  };
  // White's box comes first, then Black's. Each is 102 wide: the first spans 744 to 846, the
  // second 851 to 953, which is also the right edge of the notebook placed at 744 with width 209.
  const Box boxes[] = {
      {&Bevel1, "Bevel1", &Image3, "Image3", &LblTempsBlanc, "LblTempsBlanc", &Image5, "Image5",
       &Lbl_PB, "Lbl_PB", 744, &pics.Img_PB},
      {&Bevel2, "Bevel2", &Image4, "Image4", &LblTempsNoir, "LblTempsNoir", &Image6, "Image6",
       &Lbl_PN, "Lbl_PN", 851, &pics.Img_PN},
  };
  QFont clock_font(QStringLiteral("MS Sans Serif"));
  clock_font.setPixelSize(15);
  clock_font.setBold(true);
  QFont count_font(QStringLiteral("MS Sans Serif"));
  count_font.setPixelSize(14);
  count_font.setBold(true);
  for (const Box& b : boxes) {
    // The frame is made first because it is the parent of the other four controls, whose
    // rectangles are therefore relative to the frame and identical for both players.
    QFrame* f = make_frame(client, b.frame_name, QRect(b.x, 39, 102, 58), QFrame::Panel | QFrame::Sunken);
    *b.frame = f;
    *b.icon = make_label(f, b.icon_name, QString(), QRect(4, 6, 16, 16));
    (*b.icon)->setPixmap(clock_icon());
    *b.clock = make_label(f, b.clock_name, QStringLiteral("02:45:16"), QRect(22, 3, 78, 22));
    (*b.clock)->setFont(clock_font);
    *b.man = make_label(f, b.man_name, QString(), QRect(4, 30, 22, 22));
    (*b.man)->setPixmap(QPixmap::fromImage(
        b.picture->scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    *b.count = make_label(f, b.count_name, QStringLiteral("20"), QRect(30, 31, 60, 20));
    (*b.count)->setFont(count_font);
  }
  QFont line_font(QStringLiteral("MS Sans Serif"));
  line_font.setPixelSize(13);
  line_font.setBold(true);
  LblNoCoup = make_label(client, "LblNoCoup", QStringLiteral("Coup n° 1"), QRect(746, 102, 205, 18));
  LblTrait = make_label(client, "LblTrait", QStringLiteral("Trait aux blancs"),
                        QRect(746, 121, 205, 18));
  LblNoCoup->setFont(line_font);
  LblTrait->setFont(line_font);
}

// Builds the three fixed pages. Their order is a rule: TabbedNotebook1Change and show_setup_page
// know the set-up page as index 2, so a page inserted before it would break both.
void TForm1::build_notebook() {
  TabbedNotebook1 = new QTabWidget(client);
  TabbedNotebook1->setObjectName(QStringLiteral("TabbedNotebook1"));
  TabbedNotebook1->setGeometry(744, 144, 209, 597);
  // The three page titles side by side, without scroll arrows.
  TabbedNotebook1->tabBar()->setUsesScrollButtons(false);
  TabbedNotebook1->tabBar()->setExpanding(true);
  TabbedNotebook1->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 5px; }"));

  // Page 0: the search report.
  auto* evaluation = new QWidget;
  evaluation->setObjectName(QStringLiteral("Evaluation"));
  struct Line {
    QLabel** value;
    const char* name;
    const char* caption;
  };
  // Nine rows, 20 pixels apart from y = 6: the last starts at 166 and ends at 184, just above the
  // list at 192. A tenth row would run into the list unless that is moved down.
  const Line lines[] = {
      {&Lbl_Note, "Lbl_Note", "Note"},
      {&Lbl_Prof, "Lbl_Prof", "Profondeur"},
      {&Lbl_TempsC, "Lbl_TempsC", "Temps"},
      {&Lbl_Noeuds, "Lbl_Noeuds", "Noeuds"},
      {&Lbl_Vitesse, "Lbl_Vitesse", "Vitesse (n/s)"},
      {&LblPhase_de_jeu, "LblPhase_de_jeu", "Phase"},
      {&LblTemps_alloue, "LblTemps_alloue", "Temps alloué"},
      {&Lbl_coup_attendu, "Lbl_coup_attendu", "Coup attendu"},
      {&Lbl_coup_joue, "Lbl_coup_joue", "Coup joué"},
  };
  QFont value_font = form_font();
  value_font.setBold(true);
  int y = 6;
  for (const Line& l : lines) {
    // The captions contain accented letters and are decoded as UTF-8; the object names are plain
    // ASCII, for which Latin-1 is enough.
    auto* caption = new QLabel(QString::fromUtf8(l.caption), evaluation);
    caption->setObjectName(QString::fromLatin1(l.name) + QStringLiteral("_caption"));
    caption->setGeometry(6, y, 86, 18);
    caption->setStyleSheet(QStringLiteral("color: #505050"));
    *l.value = make_label(evaluation, l.name, QString(), QRect(94, y, 106, 18));
    (*l.value)->setFont(value_font);
    y += 20;
  }
  Lbx_Eval = new QListWidget(evaluation);
  Lbx_Eval->setObjectName(QStringLiteral("Lbx_Eval"));
  Lbx_Eval->setGeometry(4, 192, 195, 330);
  Lbx_Eval->setFont(list_font());
  BtArreter = make_button(evaluation, "BtArreter", QStringLiteral("Arrêter"), QRect(4, 528, 195, 28));
  connect(BtArreter, &QPushButton::clicked, this, [this] { BtArreterClick(); });
  ProgressBar1 = new QProgressBar(evaluation);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  // The bar covers the bottom of the report list, which ends at 192 + 330 = 522. Being created
  // after the list it lies on top of it, and hiding it uncovers those lines again.
  ProgressBar1->setGeometry(4, 500, 195, 22);
  ProgressBar1->hide();
  Button1 = make_button(evaluation, "Button1", QStringLiteral("Calcul Fbib"), QRect(4, 500, 90, 24));
  Button1->hide();
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  TabbedNotebook1->addTab(evaluation, QStringLiteral("Evaluation"));

  // Page 1: the move list.
  auto* moves = new QWidget;
  moves->setObjectName(QStringLiteral("ListeCoups"));
  Lbx_ListeCoups = new QListWidget(moves);
  Lbx_ListeCoups->setObjectName(QStringLiteral("Lbx_ListeCoups"));
  Lbx_ListeCoups->setGeometry(4, 24, 195, 532);
  Lbx_ListeCoups->setFont(list_font());
  Lbx_ListeCoups->setToolTip(QStringLiteral("Double cliquer sur un coup pour voir la position avant"));
  connect(Lbx_ListeCoups, &QListWidget::itemDoubleClicked, this,
          [this] { Lbx_ListeCoupsDblClick(); });
  // The headings stand over the columns of the lines ("  1 - 32-28 19-23").
  const QFontMetrics fm(list_font());
  // Where the text of a line begins: the list's own x of 4, its border, and 3 pixels more. Each
  // heading is then shifted by the measured width of the characters before its column, 6 for White
  // and 12 for Black. If a character were 7 pixels wide, that would be 42 and 84 pixels.
  const int text_left = 4 + Lbx_ListeCoups->frameWidth() + 3;
  Label_Blanc = make_label(moves, "Label_Blanc", QStringLiteral("Blanc"),
                           QRect(text_left + fm.horizontalAdvance(QStringLiteral("000 - ")), 4, 60, 18));
  Label_Noir = make_label(moves, "Label_Noir", QStringLiteral("Noir"),
                          QRect(text_left + fm.horizontalAdvance(QStringLiteral("000 - 00-00 ")), 4,
                                60, 18));
  TabbedNotebook1->addTab(moves, QStringLiteral("Liste coups"));

  // Page 2: the position set-up.
  auto* setup = new QWidget;
  setup->setObjectName(QStringLiteral("Probleme"));
  GroupBox2 = make_group(setup, "GroupBox2", QStringLiteral("Damier"), QRect(4, 4, 195, 58));
  BtEffacer = make_button(GroupBox2, "BtEffacer", QStringLiteral("&Effacer"), QRect(8, 22, 84, 26));
  BtRemplir = make_button(GroupBox2, "BtRemplir", QStringLiteral("&Remplir"), QRect(102, 22, 84, 26));
  GroupBox1 = make_group(setup, "GroupBox1", QStringLiteral("Pièces"), QRect(4, 68, 195, 78));
  Shape3 = make_label(GroupBox1, "Shape3", QString(), QRect(10, 20, 22, 22));
  Shape3->setPixmap(piece_shape(true));
  Label8 = make_label(GroupBox1, "Label8", QStringLiteral("Clics gauche"), QRect(40, 22, 140, 18));
  Shape4 = make_label(GroupBox1, "Shape4", QString(), QRect(10, 48, 22, 22));
  Shape4->setPixmap(piece_shape(false));
  Label9 = make_label(GroupBox1, "Label9", QStringLiteral("Clics droit"), QRect(40, 50, 140, 18));
  GroupBox3 =
      make_group(setup, "GroupBox3", QStringLiteral("Prochain coup"), QRect(4, 152, 195, 80));
  ChBx_Blanc_a_le_trait = make_check(GroupBox3, "ChBx_Blanc_a_le_trait",
                                     QStringLiteral("Blanc a le trait"), QRect(10, 20, 175, 20));
  // White to move is the starting choice. During a set-up the copied position takes its side from
  // this box.
  ChBx_Blanc_a_le_trait->setChecked(true);
  CbxTypeMatch = new QComboBox(GroupBox3);
  CbxTypeMatch->setObjectName(QStringLiteral("CbxTypeMatch"));
  CbxTypeMatch->setGeometry(10, 46, 175, 24);
  CbxTypeMatch->addItems({QStringLiteral("Joueur / Machine"), QStringLiteral("Machine / Joueur"),
                          QStringLiteral("Joueur / Joueur"), QStringLiteral("Machine / Machine")});
  QFrame* framed = make_frame(setup, "Bevel3", QRect(4, 238, 195, 44), QFrame::Box | QFrame::Sunken);
  BtValider = make_button(framed, "BtValider", QStringLiteral("&Valider"), QRect(8, 9, 84, 26));
  BtAnnuler = make_button(framed, "BtAnnuler", QStringLiteral("&Annuler"), QRect(102, 9, 84, 26));
  Label6 = make_label(setup, "Label6", QStringLiteral(" Génération positions de test"),
                      QRect(4, 296, 195, 18));
  BtSav_DCP = make_button(setup, "BtSav_DCP", QStringLiteral("Sauve Pos en DCP"), QRect(4, 316, 195, 26));
  Button3 = make_button(setup, "Button3", QStringLiteral("Button3"), QRect(4, 350, 75, 24));
  Button3->hide();
  // The lambdas take no argument, which drops the checked flag that clicked carries. Naming this
  // as context ends the connections when the window is destroyed.
  connect(BtEffacer, &QPushButton::clicked, this, [this] { BtEffacerClick(); });
  connect(BtRemplir, &QPushButton::clicked, this, [this] { BtRemplirClick(); });
  connect(BtValider, &QPushButton::clicked, this, [this] { BtValiderClick(); });
  connect(BtAnnuler, &QPushButton::clicked, this, [this] { BtAnnulerClick(); });
  connect(BtSav_DCP, &QPushButton::clicked, this, [this] { BtSav_DCPClick(); });
  TabbedNotebook1->addTab(setup, QStringLiteral("Problème"));

  // Connected after the pages are added, so the change of page that the first addTab causes is not
  // taken for a user's click. The signal arrives once the tab has already changed: acceptance only
  // records the page in current_page_, while refusal has to switch back.
  connect(TabbedNotebook1, &QTabWidget::currentChanged, this, [this](int page) {
    if (page == current_page_) return;
    if (TabbedNotebook1Change(page)) {
      current_page_ = page;
    } else {
      // Keeps the switch back from raising currentChanged again. Only the notebook's own signals
      // are blocked; its inner tab bar still changes the visible page.
      const QSignalBlocker block(TabbedNotebook1);
      TabbedNotebook1->setCurrentIndex(current_page_);
    }
  });
}

// ---------------------------------------------------------------------------
// Notebook, lists, board

void TForm1::BtArreterClick() {
  // This flag is set whatever the engine is doing; the stronger stop_requested is added only when
  // a continuous analysis is really searching.
  game_->user_stop = 1;
  // The analysis rests on its position; the next position reached starts it again.
  if (game_->engine_busy && game_->continuous_analysis_on()) game_->stop_requested = 1;
}

void TForm1::Lbx_ListeCoupsDblClick() {
  command(kCmdGoToLine, [this] { mailbox_->move_list_double_click(); });
}

void TForm1::Button1Click() {
  game_->report_error(0, "define CALCUL_BIBF est à 0\nVeuiller le changer");
}

void TForm1::Timer1Timer() {
  // The timer can fire while there is no game object.
  if (game_) game_->clock_tick();
}

// Decides whether a page may be entered, and begins the set-up when page 2 is allowed. Example:
// with setup_mode set, a click on page 1 returns false and the caller puts page 2 back.
bool TForm1::TabbedNotebook1Change(int new_page) {
  ALTAIER& g = *game_;
  // 1-2. The set-up page is left only through "Valider" or "Annuler".
  if (g.setup_mode && new_page != 2) return false;
  if (new_page != 2) {
    g.setup_mode = 0;
    return true;
  }
  // 3.
  if (g.engine_busy) {
    // The set-up needs an idle engine. The click is refused now and remembered as a command, which
    // later opens the page through show_setup_page.
    g.defer(kCmdSetupPage);
    return false;
  }
  if (working()) {
    // Work other than a search is running, such as a replay. The request goes into the single held
    // slot, replacing a command already there, and user_stop asks the work to end so that it can
    // run.
    held_command_ = kCmdSetupPage;
    g.user_stop = 1;
    return false;
  }
  begin_setup();
  return true;
}

// Opens the set-up page from code rather than from a click. With a set-up already begun it only
// shows the page: a second begin_setup would replace the position kept for "Annuler".
void TForm1::show_setup_page() {
  ALTAIER& g = *game_;
  if (!g.setup_mode) {
    // The engine may be searching again by the time the command runs, so it is put off once more
    // instead of starting on a moving game.
    if (g.engine_busy) {
      g.defer(kCmdSetupPage);
      return;
    }
    begin_setup();
  }
  // Without the block, the page change would call TabbedNotebook1Change, which would begin the
  // set-up a second time.
  const QSignalBlocker block(TabbedNotebook1);
  TabbedNotebook1->setCurrentIndex(2);
  // The blocked signal cannot record the page, so it is done by hand. Left at 0, a later click on
  // page 0 would look like no change and slip past the rule that holds the user in the set-up.
  current_page_ = 2;
}

void TForm1::show_evaluation_graph(const std::vector<GraphPoint>& points) {
  if (!Graphique) {
    // Created without a parent; addTab below hands it to the notebook, which then owns it. Later
    // analyses reuse the page and only replace its points.
    Graphique = new EvaluationGraph(*game_);
    Graphique->setObjectName(QStringLiteral("Graphique"));
    Graphique->on_point_clicked = [this](int plies) { GraphiqueClick(plies); };
    // Room for a fourth tab beside the three titles.
    TabbedNotebook1->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 1px; }"));
    // The tab shows an icon without text because the width is nearly used up by the three titles;
    // its name appears as a tooltip.
    const int page = TabbedNotebook1->addTab(Graphique, graph_tab_icon(), QString());
    TabbedNotebook1->setTabToolTip(page, QString::fromStdString(TranslateString("Graphique")));
  }
  Graphique->set_analysis(points);
  // This goes through the page-change handler like a click, so during a set-up page 2 stays in
  // front, although the new points are already stored in the graph.
  TabbedNotebook1->setCurrentWidget(Graphique);
}

void TForm1::GraphiqueClick(int plies) {
  mailbox_->ply_target = plies;  // for a run held until the work under way ends
  command(kCmdGoToPly, [this, plies] { mailbox_->go_to_ply(plies); });
}
