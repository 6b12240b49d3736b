// The DXP menu of the main window: the items' states through a connection,
// and a game played as slave against altai-cli as master on 127.0.0.1, the
// received records handled when the window is idle.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>

#include "dxp/dxp_link.h"
#include "game/altai.h"
#include "rules/fen.h"
#include "form1_fixture.h"

using namespace altai;

namespace {

// A port nobody listens on at the moment.
int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

QString read_all(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// The only file of folder whose name starts with prefix, or empty.
QString file_starting(const QString& folder, const QString& prefix) {
  const QStringList names = QDir(folder).entryList({prefix + QStringLiteral("*")}, QDir::Files);
  return names.size() == 1 ? QDir(folder).filePath(names[0]) : QString();
}

// The move text of a PDN file: its lines outside the tags, joined.
QString moves_of(const QString& pdn) {
  QStringList kept;
  for (const QString& line : pdn.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
    const QString t = line.trimmed();
    if (!t.isEmpty() && !t.startsWith(QLatin1Char('['))) kept << t;
  }
  return kept.join(QLatin1Char(' '));
}

// The state of the DXP items, in menu order, as a word of letters: upper
// case enabled, lower case disabled; "*" after a ticked role.
QString items(TForm1& f) {
  QString s;
  const std::pair<QAction*, QChar> list[] = {
      {f.maitre1, 'M'}, {f.Esclave1, 'E'}, {f.SeconnecterSocket1, 'S'},
      {f.SeconnecterNULLModem1, 'N'}, {f.attendre_invitation1, 'A'}, {f.Inviter1, 'I'},
      {f.Fermerconnexion1, 'F'}};
  for (const auto& [a, c] : list) {
    s += a->isEnabled() ? c.toUpper() : c.toLower();
    if (a->isCheckable() && a->isChecked()) s += QLatin1Char('*');
  }
  return s;
}

// The link of a test window: the library of this build, its files in the
// window's folder.
DxpLink& prepare_link(Window& w) {
  DxpLink& link = *w.form->dxp_link();
  link.library_name = ALTAI_LIBDXP;
  const QString dir = w.dir.path();
  link.connection_log_path = (dir + QStringLiteral("/dxp.log")).toStdString();
  link.refused_move_log_path = (dir + QStringLiteral("/DXP.log")).toStdString();
  link.pdn_folder = (dir + QStringLiteral("/DXP")).toStdString();
  link.connect_retry_seconds = 0;
  return link;
}

// The window as slave listening through the menu on a free port, returned.
int listen_as_slave(Window& w, DxpLink& link) {
  w.form->drop_down = [](QMenu*, QToolButton*) {};
  w.form->SpeedButton5Click();
  w.form->Esclave1->trigger();
  const int port = free_port();
  link.slave_host = "0:" + std::to_string(port);
  w.form->SeconnecterSocket1->trigger();
  return port;
}

// A raw peer's socket connected to the loopback port, or -1.
int connect_peer(int port) {
  const int peer = socket(AF_INET, SOCK_STREAM, 0);
  if (peer < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(peer, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(peer);
    return -1;
  }
  return peer;
}

}  // namespace

class TestDxp : public QObject {
  Q_OBJECT
  QTemporaryDir log_dir;

 private slots:
  // The library's own log out of the working folder.
  void initTestCase() {
    qputenv("DXP_LOG_FILE", log_dir.filePath(QStringLiteral("libdxp.log")).toLocal8Bit());
  }

  // The toolbar button loads the library and drops the menu down; a
  // library that is not there says nothing, and connecting then fails.
  void button_loads_the_library() {
    Window w;
    DxpLink& link = prepare_link(w);
    QMenu* dropped = nullptr;
    w.form->drop_down = [&](QMenu* menu, QToolButton*) { dropped = menu; };

    link.library_name = "/nonexistent/libdxp.so";
    w.form->SpeedButton5Click();
    QCOMPARE(dropped, w.form->PopupDXP);
    QVERIFY(!link.loaded());
    QVERIFY(w.messages.empty());
    w.form->SeconnecterSocket1->trigger();
    QCOMPARE(w.messages, std::vector<std::string>{"ALTAI <-- DXP: DXP : Pb de connexion"});
    QCOMPARE(w.form->Panel2->text(), QStringLiteral("DXP : Pb de connexion"));
    QCOMPARE(items(*w.form), QStringLiteral("M*ESNaIF"));

    link.library_name = ALTAI_LIBDXP;
    w.form->SpeedButton5Click();
    QVERIFY(link.loaded());
  }

  // The role ticks one item and enables its command; a connection disables
  // the role and connection items until it is closed.
  void items_follow_the_state() {
    Window w;
    DxpLink& link = prepare_link(w);
    w.form->drop_down = [](QMenu*, QToolButton*) {};
    w.form->SpeedButton5Click();
    QVERIFY(link.loaded());
    QCOMPARE(items(*w.form), QStringLiteral("M*ESNaIF"));
    w.form->Esclave1->trigger();
    QCOMPARE(items(*w.form), QStringLiteral("ME*SNAiF"));
    w.form->maitre1->trigger();
    QCOMPARE(items(*w.form), QStringLiteral("M*ESNaIF"));

    // A master with nobody to connect to: the items stay as they were.
    link.ip = "127.0.0.1:" + std::to_string(free_port());
    w.form->SeconnecterSocket1->trigger();
    QCOMPARE(w.messages, std::vector<std::string>{"ALTAI <-- DXP: DXP : Pb de connexion"});
    QCOMPARE(items(*w.form), QStringLiteral("M*ESNaIF"));

    // A slave listening: connected, waiting for an invitation.
    w.form->Esclave1->trigger();
    link.slave_host = "0:" + std::to_string(free_port());
    w.form->SeconnecterSocket1->trigger();
    QCOMPARE(items(*w.form), QStringLiteral("me*snAiF"));
    QCOMPARE(w.form->Panel2->text(),
             QStringLiteral("DXP : OK, Connecté en esclave, attente d'invitation ..."));
    QVERIFY(w.form->Panel2->isVisible());
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Altai"));
    w.form->attendre_invitation1->trigger();
    QCOMPARE(w.form->Panel2->text(), QStringLiteral("DXP : En attente d'invitation ..."));

    // Closed twice: one "déconnexion" in the log; the caption stays.
    w.form->Fermerconnexion1->trigger();
    QCOMPARE(items(*w.form), QStringLiteral("ME*SNAiF"));
    QCOMPARE(w.form->Panel2->text(), QStringLiteral("DXP : Déconnecté."));
    w.form->Fermerconnexion1->trigger();
    const QString log = read_all(w.dir.filePath(QStringLiteral("dxp.log")));
    QCOMPARE(log.count(QStringLiteral("déconnexion")), 1);
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Altai"));
    QCOMPARE(w.messages.size(), size_t{1});
  }

  // In a game over the link a click on the board enters nothing: the
  // other side's moves come from the peer. Once the peer has gone, the
  // board is the person's again.
  void board_clicks_wait_for_the_peer() {
    Window w;
    ALTAIER& g = w.game();
    g.max_depth_limit = 2;
    DxpLink& link = prepare_link(w);
    const int port = listen_as_slave(w, link);

    const int peer = connect_peer(port);
    QVERIFY(peer >= 0);
    auto send_text = [&](const std::string& text) {
      const std::string bytes = text + '\0';
      return ::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
             static_cast<ssize_t>(bytes.size());
    };
    // We play Black; White, the peer, is to move.
    QVERIFY(send_text("R01Tester" + std::string(26, ' ') + "Z005075A"));
    QTRY_VERIFY_WITH_TIMEOUT(link.game_running && w.wait_person_turn(kWhite, 100), 10000);
    w.play(32, 28);
    w.settle();
    QCOMPARE(w.moves(), 0);
    QCOMPARE(g.entry_clicks, 0);

    // The peer's move is played, and the engine answers it.
    QVERIFY(send_text("M0003322800"));
    QTRY_VERIFY_WITH_TIMEOUT(w.moves() == 2 && w.wait_person_turn(kWhite, 100), 10000);
    QCOMPARE(w.form->Panel2->text().left(30), QStringLiteral("DXP : Tester a joué 32-28"));

    close(peer);
    QTRY_VERIFY_WITH_TIMEOUT(link.dxp_active == 0 && link.queue.empty(), 10000);
    QCOMPARE(w.form->Panel2->text(), QStringLiteral("DXP : Déconnecté de Tester"));
    w.play(31, 26);
    w.settle();
    QVERIFY(w.moves() >= 3);
    QVERIFY(w.messages.empty());
  }

  // A record that arrives before the window begins to ponder still stops
  // that pondering: the peer's second move comes in the same burst as the
  // move before it, whose answer is forced, so it waits in the queue while
  // the window starts pondering on the peer's time.
  void a_record_waiting_when_the_pondering_begins_stops_it() {
    Window w;
    ALTAIER& g = w.game();
    g.max_depth_limit = 2;
    DxpLink& link = prepare_link(w);
    // A pondering runs inside the test's own waits and ends only when asked:
    // the window ponders only on the turn of the burst's second move.
    const auto shown = link.on_status;
    link.on_status = [&, shown](const std::string& text) {
      if (w.moves() >= 4) g.refl_tps_adv = 0;
      shown(text);
    };
    const int port = listen_as_slave(w, link);
    const int peer = connect_peer(port);
    QVERIFY(peer >= 0);
    auto send_text = [&](const std::string& text) {
      return ::send(peer, text.data(), text.size(), MSG_NOSIGNAL) ==
             static_cast<ssize_t>(text.size());
    };
    auto move_record = [](const Move& m) {
      QString r = QString::asprintf("M0001%02d%02d%02d", m.from + 1, m.to + 1, captured_count(m));
      for (int i = 0; i < captured_count(m); ++i) r += QString::asprintf("%02d", m.captured[i] + 1);
      return r.toStdString() + '\0';
    };
    // The window plays Black and answers the peer's first move.
    QVERIFY(send_text("R01Tester" + std::string(26, ' ') + "Z005075A" + '\0'));
    QTRY_VERIFY_WITH_TIMEOUT(link.game_running, 10000);
    QVERIFY(send_text(std::string("M0003322800") + '\0'));
    QTRY_VERIFY_WITH_TIMEOUT(w.moves() == 2 && w.wait_person_turn(kWhite, 100), 20000);
    g.refl_tps_adv = 1;

    // A white move after which Black has one move only, and a white move after that.
    auto board = std::make_unique<HeadlessAltai>();
    board->set_board(initial_position().board);
    for (int k = 0; k < 2; ++k) board->make_move(g.record.moves[k], k == 0 ? kWhite : kBlack, 0);
    auto moves_of = [&](int side) {
      board->ply = 0;
      const int n = board->generate_moves(side);
      std::vector<Move> list;
      for (int i = 0; i < n; ++i) list.push_back(board->move_list(0)[i]);
      return list;
    };
    std::string burst;
    const std::vector<Move> offers = moves_of(kWhite);
    for (const Move& offer : offers) {
      const Board before = board->terrain;
      board->make_move(offer, kWhite, 0);
      const std::vector<Move> replies = moves_of(kBlack);
      if (replies.size() == 1) {
        board->make_move(replies[0], kBlack, 0);
        const std::vector<Move> next = moves_of(kWhite);
        if (!next.empty()) {
          burst = move_record(offer) + move_record(next[0]);
          break;
        }
      }
      board->set_board(before);
    }
    QVERIFY2(!burst.empty(), "no white move leaves Black a single answer here");
    QVERIFY(send_text(burst));

    // Both moves are played, and the engine answers the second.
    QTRY_VERIFY_WITH_TIMEOUT(w.moves() == 6, 20000);
    QVERIFY(w.messages.empty());
    close(peer);
    QTRY_VERIFY_WITH_TIMEOUT(link.dxp_active == 0 && link.queue.empty(), 10000);
  }

  // The window as slave plays one game against the command-line master to
  // its end: the records are handled between the window's other work, never
  // while the engine ponders; both logs hold the same moves.
  void slave_plays_a_game_against_the_command_line_master() {
    Window w;
    ALTAIER& g = w.game();
    g.max_depth_limit = 2;
    g.refl_tps_adv = 1;  // the engine ponders on the peer's time
    DxpLink& link = prepare_link(w);
    std::vector<int> busy_while_handling;
    link.on_status = [&](const std::string& text) {
      busy_while_handling.push_back(g.engine_busy);
      w.form->Panel2->setText(QString::fromStdString(text));
    };
    int results = 0, result = -1;
    link.on_game_end = [&](int r, const std::string&) {
      ++results;
      result = r;
    };
    const int port = listen_as_slave(w, link);
    QVERIFY(!w.form->SeconnecterSocket1->isEnabled());

    // The master: a copy of altai-cli with the library, in a folder of its own.
    QTemporaryDir master;
    const QString mdir = master.path();
    QVERIFY(QFile::copy(QStringLiteral(ALTAI_CLI), mdir + QStringLiteral("/altai-cli")));
    QVERIFY(QFile::copy(QStringLiteral(ALTAI_LIBDXP), mdir + QStringLiteral("/libdxp.so")));
    {
      QFile ini(mdir + QStringLiteral("/altai.ini"));
      QVERIFY(ini.open(QIODevice::WriteOnly));
      ini.write("[config]\r\nbib_ouvertures=0\r\n");
    }
    QProcess cli;
    cli.setWorkingDirectory(mdir);
    cli.start(mdir + QStringLiteral("/altai-cli"),
              {QStringLiteral("dxp"), QStringLiteral("--master"),
               QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--games"),
               QStringLiteral("1"), QStringLiteral("--depth"), QStringLiteral("2"),
               QStringLiteral("--name"), QStringLiteral("Maitre"), QStringLiteral("--timeout"),
               QStringLiteral("200")});
    QVERIFY(cli.waitForStarted(10000));

    // Until the master has gone and its disconnection has been handled.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 220000 &&
           (cli.state() != QProcess::NotRunning || link.dxp_active != 0 || !link.queue.empty()))
      QTest::qWait(10);
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    QCOMPARE(cli.state(), QProcess::NotRunning);
    QVERIFY2(cli.exitCode() == 0, qPrintable(out + cli.readAllStandardError()));
    QVERIFY(link.peer_disconnected);
    QCOMPARE(w.form->Panel2->text(), QStringLiteral("DXP : Déconnecté de Maitre"));

    QCOMPARE(results, 1);
    QVERIFY(result >= 0 && result <= 2);
    QVERIFY(w.messages.empty());
    QCOMPARE(link.dxp_white, 0);
    QVERIFY(g.record.block.move_count > 0);
    for (int busy : busy_while_handling) QCOMPARE(busy, 0);

    const QString slave_pdn = read_all(file_starting(w.dir.filePath(QStringLiteral("DXP")),
                                                     QStringLiteral("dxp_E_")));
    const QString master_pdn = read_all(file_starting(mdir + QStringLiteral("/DXP"),
                                                      QStringLiteral("dxp_M_")));
    QVERIFY2(slave_pdn.contains(QStringLiteral("[Black \"Altai\"]")), qPrintable(slave_pdn));
    QVERIFY(slave_pdn.contains(QStringLiteral("[White \"Maitre\"]")));
    QVERIFY(slave_pdn.contains(QStringLiteral("[Round \"1\"]")));
    QVERIFY(!master_pdn.isEmpty());
    QCOMPARE(moves_of(slave_pdn), moves_of(master_pdn));

    w.form->Fermerconnexion1->trigger();
    QVERIFY(w.form->SeconnecterSocket1->isEnabled());
  }
};

QTEST_MAIN(TestDxp)
#include "tst_dxp.moc"
