// The program's side of the DXP link.
#include "dxp/dxp_link.h"

#include <dlfcn.h>

#include <cstdarg>
#include <ctime>
#include <filesystem>
#include <type_traits>

#include "game/altai.h"
#include "game/game_flow.h"
#include "pdn/pdn_writer.h"
#include "support/language.h"
#include "support/program_folder.h"

namespace altai {

namespace {

constexpr char kLinkTitle[] = "ALTAI <-- DXP";

std::string format(const char* fmt, ...) {
  char buf[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return buf;
}

int colour_side(char colour) { return colour == 'W' ? kWhite : kBlack; }

}  // namespace

DxpLink::DxpLink(ALTAI& game)
    : refused_move_log_path(program_folder() + "/DXP.log"),
      pdn_folder(program_folder() + "/DXP"),
      game_(game) {}

DxpLink::~DxpLink() {
  disconnect();
  unload();
}

// ---------------------------------------------------------------------------
// Library

bool DxpLink::load_dxp_library() {
  if (have_entry_points_) return true;
  // 2. A bare name is the program's own copy first, then the system's.
  std::string candidates[2];
  int count = 0;
  if (library_name.find('/') == std::string::npos)
    candidates[count++] = executable_folder() + "/" + library_name;
  candidates[count++] = library_name;
  for (int i = 0; i < count && !handle_; ++i)
    handle_ = dlopen(candidates[i].c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) return false;

  // 3. The six entry points, all of them.
  DxpEntryPoints e;
  auto find = [&](auto& f, const char* name) {
    f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(handle_, name));
    return f != nullptr;
  };
  const bool all = find(e.socket_connect, "dxp_socket_connect") &
                   find(e.nulmodem_connect, "dxp_nulmodem_connect") &
                   find(e.disconnect, "dxp_disconnect") &
                   find(e.receive_message, "dxp_receive_message") &
                   find(e.send_message, "dxp_send_message") &
                   find(e.oldremote_connect, "dxp_oldremote_connect");
  if (!all) {
    dlclose(handle_);
    handle_ = nullptr;
    game_.ui().message_box(TranslateString(kLinkTitle),
                           TranslateString("Pb chargement fonctions DXP.DLL"), MessageIcon::Error);
    return false;
  }
  dxp_ = e;
  have_entry_points_ = true;
  return true;
}

void DxpLink::use_entry_points(const DxpEntryPoints& entry_points) {
  dxp_ = entry_points;
  have_entry_points_ = true;
}

void DxpLink::unload() {
  have_entry_points_ = false;
  dxp_ = DxpEntryPoints{};
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

void DxpLink::notify_trampoline(void* target) {
  auto* link = static_cast<DxpLink*>(target);
  if (link->on_notify) link->on_notify();
}

// ---------------------------------------------------------------------------
// Connecting and disconnecting

void DxpLink::status(const std::string& text) {
  if (on_status) on_status(text);
}

void DxpLink::log_line(const std::string& text) {
  if (!connection_log_) return;
  std::fputs(text.c_str(), connection_log_);
  std::fputs("\r\n", connection_log_);
  std::fflush(connection_log_);
}

bool DxpLink::connect_with_retry(const std::function<int()>& attempt) {
  if (!have_entry_points_ || connecting_) return false;
  connecting_ = true;
  const std::time_t first = std::time(nullptr);
  int rc = attempt();
  // The window keeps its events between attempts (each failed one lasts at
  // least a quarter of a second in the library).
  while (rc == -1 && std::time(nullptr) - first <= connect_retry_seconds) {
    game_.pump_messages();
    rc = attempt();
  }
  connecting_ = false;
  return rc != -1;
}

bool DxpLink::connect_socket(bool master) {
  // 1-3.
  status(TranslateString("DXP : Connexion Socket en cours ..."));
  game_.pump_messages();
  const std::string host = master ? ip : slave_host;
  if (connection_log_) std::fclose(connection_log_);
  connection_log_ = std::fopen(connection_log_path.c_str(), "wb");
  log_line(format("connexion socket %s", host.c_str()));
  // 4-5.
  const bool ok = connect_with_retry(
      [&] { return dxp_.socket_connect(0, host.c_str(), this, &DxpLink::notify_trampoline); });
  log_line(format("connexion socket %s, status = %d", host.c_str(), ok ? 1 : 0));
  return finish_connection(master, ok);
}

bool DxpLink::connect_nulmodem(bool master) {
  status(TranslateString("DXP : Connexion Null Modem en cours ..."));
  game_.pump_messages();
  const bool ok = connect_with_retry(
      [&] { return dxp_.nulmodem_connect(0, port_com, this, &DxpLink::notify_trampoline); });
  return finish_connection(master, ok);
}

bool DxpLink::finish_connection(bool master, bool ok) {
  if (!ok) {
    // 7.
    const std::string text = TranslateString("DXP : Pb de connexion");
    status(text);
    game_.ui().message_box(TranslateString(kLinkTitle), text, MessageIcon::Error);
    return false;
  }
  // 6.
  connected = true;
  peer_disconnected = false;
  awaiting_game_end = false;
  requests_received_ = 0;
  invited_ = false;
  dxp_master = master ? 1 : 0;
  status(TranslateString(master ? "DXP : OK, Connecté en maitre"
                                : "DXP : OK, Connecté en esclave, attente d'invitation ..."));
  if (on_caption) on_caption(dxp_name);
  game_.pump_messages();
  return true;
}

void DxpLink::wait_invitation() { status(TranslateString("DXP : En attente d'invitation ...")); }

void DxpLink::invite() {
  dxp_game_index = 0;
  dxp_white = 1;
  series_done = false;
  refusal_code = 0;
  send_request('Z');
}

void DxpLink::send_request(char invited_colour) {
  dxp::GameRequest r;
  r.version = 1;
  r.name = dxp_name;
  r.invited_colour = invited_colour;
  r.minutes = game_.nb_minutes;
  r.moves = game_.nb_coups;  // 0: the whole game in the minutes
  r.side_to_move = 'W';
  r.position = dxp::kInitialPosition;
  // A peer may still hold a game of an earlier connection (it refuses every
  // request until that game ends): a game end first closes it; a peer with
  // no game running does not answer it.
  if (!invited_) send_record(dxp::GameEnd{0, 0});
  invited_ = true;
  reinvited_ = false;
  last_request_ = r;
  send_record(r);
}

void DxpLink::disconnect() {
  if (have_entry_points_) dxp_.disconnect(0);
  connected = false;
  if (connection_log_) {
    log_line("déconnexion");
    std::fclose(connection_log_);
    connection_log_ = nullptr;
  }
}

void DxpLink::close_connection() {
  disconnect();
  dxp_active = 0;
  game_running = false;
  status(TranslateString("DXP : Déconnecté."));
  game_.pump_messages();
}

// ---------------------------------------------------------------------------
// Sending

void DxpLink::send_record(const dxp::Record& record) {
  if (!have_entry_points_) return;
  dxp::RecordBytes bytes{};
  std::string error;
  if (!dxp::encode_record(record, bytes, error)) {
    log_line("record not sent: " + error);
    return;
  }
  dxp_.send_message(0, bytes.data());
  log_line(format("send message, type = %d", dxp::record_type(record)));
}

void DxpLink::send_move(const Move& move) {
  dxp::MoveRecord r;
  r.time = 1;
  r.from = move.from + 1;
  r.to = move.to + 1;
  r.count = captured_count(move);
  for (int i = 0; i < r.count; ++i) r.captured[i] = move.captured[i] + 1;
  send_record(r);
  log_line(format("send move %02d%02d", r.from, r.to));
}

// ---------------------------------------------------------------------------
// Arrivals

void DxpLink::arrival() {
  if (!have_entry_points_) return;
  dxp::RecordBytes r{};
  // A notification whose record an earlier arrival took: nothing to do.
  if (dxp_.receive_message(0, r.data()) != 1) return;
  dxp_active = 1;
  log_line(format("receive message, type = %d", dxp::record_type(r.data())));
  queue.push_back(r);
  // A pondering search makes way, so that the game over the link goes on.
  if (game_.engine_busy) game_.stop_requested = 1;
}

bool DxpLink::handle_queue() {
  // 1.
  if (dxp_active == 0 || queue.empty() || dxp_queue_busy != 0) return false;
  // 2.
  dxp_queue_busy = 1;
  const dxp::RecordBytes bytes = queue.front();
  // 3.
  dxp::Record record;
  std::string error;
  if (dxp::decode_record(bytes.data(), record, error))
    handle(record);
  else
    log_line("record refused: " + error);
  // 4.
  queue.pop_front();
  dxp_queue_busy = 0;
  return true;
}

void DxpLink::start_game(int mode, int side, const std::string& position) {
  game_running = true;
  game_.setup_position(mode, side, position);
}

void DxpLink::handle(const dxp::Record& record) {
  if (const auto* req = std::get_if<dxp::GameRequest>(&record)) {
    // Game request (slave).
    dxp_opponent_name = req->name;
    status(TranslateString("DXP : reçu demande de partie de ") + dxp_opponent_name);
    dxp_active = 1;
    dxp_white = req->invited_colour == 'W' ? 1 : 0;
    game_.nb_coups = req->moves;  // 0: the whole game in the minutes, as the master means it
    game_.nb_minutes = req->minutes;
    send_record(dxp::GameAccept{dxp_name, 0});
    dxp_master = 0;
    dxp_game_index = requests_received_++;  // rounds 1, 2, ... in the slave's log too
    start_game(dxp_white ? kModeEngineWhite : kModeEngineBlack, colour_side(req->side_to_move),
               req->position);
  } else if (const auto* acc = std::get_if<dxp::GameAccept>(&record)) {
    // Game acceptance (master). A refusal starts no game: the peer would not play it.
    dxp_active = acc->code == 0 ? 1 : 0;
    dxp_opponent_name = acc->name;
    if (acc->code != 0) {
      status(TranslateString("DXP : recu refus de ") + dxp_opponent_name +
             format(" (code %d)", acc->code));
      log_line(format("refus de partie, code %d", acc->code));
      // Code 2 refuses this game only, often for a game the peer still
      // holds: it is closed with a game end and the request made once more.
      if (acc->code == 2 && !reinvited_ && dxp_master) {
        dxp_active = 1;
        send_record(dxp::GameEnd{0, 0});
        send_record(last_request_);
        reinvited_ = true;
        return;
      }
      refusal_code = acc->code;
      series_done = true;
      return;
    }
    status(TranslateString("DXP : recu accord de ") + dxp_opponent_name);
    start_game(dxp_white ? kModeEngineWhite : kModeEngineBlack, kWhite,
               std::string(kInitialPositionText));
    game_.pump_messages();
  } else if (const auto* mv = std::get_if<dxp::MoveRecord>(&record)) {
    status(format("DXP : %s %s %d-%d", dxp_opponent_name.c_str(),
                  TranslateString("a joué").c_str(), mv->from, mv->to));
    play_received_move(*mv);
    game_.pump_messages();
  } else if (std::holds_alternative<dxp::Disconnected>(record)) {
    dxp_active = 0;
    game_running = false;
    peer_disconnected = true;
    status(TranslateString("DXP : Déconnecté de ") + dxp_opponent_name);
    game_.pump_messages();
  } else if (const auto* end = std::get_if<dxp::GameEnd>(&record)) {
    awaiting_game_end = false;
    // The peer ended a running game: logged here too, with the result the
    // board gives (a side without a move loses) or else the reason it sent.
    if (game_running) {
      const int side = game_.side_after(game_.record.block.cursor);
      game_.ply = 0;
      game_.count_pieces();
      int result = 1;
      if (game_.generate_moves(side) == 0) {
        result = side == kWhite ? 0 : 2;
      } else if (end->reason == 1 || end->reason == 3) {
        const int peer = dxp_white ? kBlack : kWhite;
        const int winner = end->reason == 3 ? peer : 1 - peer;
        result = winner == kWhite ? 2 : 0;
      }
      end_of_game(result, false);
    }
    game_.pump_messages();
  } else if (const auto* refused = std::get_if<dxp::Refused>(&record)) {
    log_line("message refusé : " + refused->reason);
  } else if (const auto* chat = std::get_if<dxp::Chat>(&record)) {
    // Peers explain their refusals in chats.
    log_line("chat : " + chat->text);
  }
  // Take-back messages: dropped.
}

bool DxpLink::play_received_move(const dxp::MoveRecord& received) {
  const GameRecordBlock& b = game_.record.block;
  const int side = game_.side_after(b.cursor);
  const int peer = dxp_white ? kBlack : kWhite;
  // Only the opponent's move, in a game, on its turn: never one for our side.
  if (!game_running || side != peer) {
    log_line(format("coup refusé %d-%d : %s", received.from, received.to,
                    game_running ? "ce n'est pas le tour de l'adversaire" : "pas de partie"));
    tell_peer(format("move %d-%d refused: %s", received.from, received.to,
                     game_running ? "it is not your turn" : "no game is running"));
    return false;
  }
  if (b.cursor >= kMaxGameMoves) {
    abandon_game(format("the game record is full (%d half-moves)", kMaxGameMoves));
    return false;
  }
  // 1.
  game_.elapsed[static_cast<size_t>(side)] = game_.stop_clock(side);
  // 2.
  game_.ply = 0;
  game_.count_pieces();
  const int n = game_.generate_moves(side);
  const Move* list = game_.move_list(0);
  // 3. The move with this origin, destination and set of captured squares;
  // when the set matches none, the only move with this origin and
  // destination. Two captures that end alike are told apart by their sets.
  uint64_t set = 0;
  for (int i = 0; i < received.count; ++i)
    if (received.captured[i] >= 1 && received.captured[i] <= kSquares)
      set |= uint64_t{1} << (received.captured[i] - 1);
  int found = -1, ends_alike = 0, single = -1;
  for (int i = 0; i < n && found < 0; ++i) {
    if (list[i].from + 1 != received.from || list[i].to + 1 != received.to) continue;
    if (captured_set(list[i]) == set) found = i;
    ++ends_alike;
    single = i;
  }
  if (found < 0 && ends_alike == 1) {
    for (int i = single + 1; i < n; ++i)
      if (list[i].from + 1 == received.from && list[i].to + 1 == received.to) ++ends_alike;
    if (ends_alike == 1) found = single;
  }
  if (found >= 0) {
    // 4.
    const Move m = list[found];
    game_.entry_allowed = 0;
    game_.show_move(m, side);
    game_.make_move(m, side, 0);
    game_.record_move(m, side);
    game_.sav_terrain = game_.terrain;
    game_.refresh_board();
    game_.next_turn(1 - side);
    return true;
  }
  // 5.
  game_.ui().message_box(TranslateString(kLinkTitle),
                         TranslateString("Pb DXP : coup recu pas dans la liste"),
                         MessageIcon::Error);
  if (std::FILE* f = std::fopen(refused_move_log_path.c_str(), "wb")) {
    std::fprintf(f, "coup adv : %d-%d prises :", received.from, received.to);
    for (int i = 0; i < received.count; ++i) std::fprintf(f, "%d\r\n", received.captured[i]);
    if (received.count == 0) std::fputs("pas de prises\r\n", f);
    std::fclose(f);
  }
  log_line(format("coup refusé %d-%d : pas dans la liste", received.from, received.to));
  std::string text = format("move %d%c%d", received.from, received.count > 0 ? 'x' : '-',
                            received.to);
  for (int i = 0; i < received.count; ++i) text += format(" %d", received.captured[i]);
  tell_peer(text + (ends_alike > 1 ? " refused: its captured pieces fit no legal capture"
                                   : " refused: not a legal move here; waiting for another"));
  return false;
}

void DxpLink::tell_peer(const std::string& text) {
  send_record(dxp::Chat{text.substr(0, dxp::kMaxText)});
}

void DxpLink::abandon_game(const std::string& reason) {
  log_line("partie arrêtée : " + reason);
  status(TranslateString("DXP : partie arrêtée : ") + reason);
  tell_peer("game ended: " + reason);
  end_of_game(1, true);
}

// ---------------------------------------------------------------------------
// The game flow's side

void DxpLink::move_shown(const Move& move, int side) {
  if (dxp_active == 0 || !game_running) return;
  if (side != (dxp_white ? kWhite : kBlack)) return;
  if (dxp_master) {
    // The record already holds the move when the computer's move is shown.
    GameRecordBlock& b = game_.record.block;
    const bool recorded = b.move_count > 0 && same_move(game_.record.moves[b.move_count - 1], move);
    const int played = b.move_count - (recorded ? 1 : 0);
    if (played >= kMaxPlies) {
      // Not sent: the game ends as a draw, and the log holds what both played.
      if (recorded) {
        game_.record.moves[b.move_count - 1] = Move{};
        b.move_count = b.cursor = played;
        game_.game_plies = played;
      }
      game_.game_over(1);
      return;
    }
  }
  send_move(move);
}

bool DxpLink::take_game_over(int result) {
  if (dxp_active == 0 || !game_running) return false;
  if (dxp_master || result == 1) {
    end_of_game(result, true);
    return true;
  }
  // The slave ends a game only when its own side has no move, on its own
  // turn as the protocol has it; a blocked master ends the game itself.
  const int blocked = result == 0 ? kWhite : kBlack;
  if (blocked == (dxp_white ? kWhite : kBlack)) end_of_game(result, true);
  return true;
}

void DxpLink::end_of_game(int result, bool send_game_end) {
  game_running = false;
  game_.stop_clock(0);
  // 1. The day's PDN file of this role.
  if (dxp_opponent_name == "Altai") dxp_opponent_name = "Adversaire";
  PdnHeader h;
  h.event = format("Tests ALTAI : %d cps/%d min", game_.nb_coups, game_.nb_minutes);
  h.site = "DXP - chez XQ";
  h.white = dxp_white ? "Altai" : dxp_opponent_name;
  h.black = dxp_white ? dxp_opponent_name : "Altai";
  h.result = pdn_result(result);
  h.round = std::to_string(dxp_game_index + 1);
  std::error_code ec;
  std::filesystem::create_directories(pdn_folder, ec);
  const std::string file = pdn_folder + format("/dxp_%c_", dxp_master ? 'M' : 'E') + PdnToday() +
                           ".pdn";
  WritePdnGame(game_, file, h);
  // 2.
  if (send_game_end) {
    send_record(dxp::GameEnd{0, 0});
    awaiting_game_end = true;
  }
  if (on_game_end) on_game_end(result, file);
  // 3. The master's next game, colours swapped.
  if (dxp_master == 0) return;
  if (dxp_active != 0 && dxp_game_index + 1 < nb_parties) {
    game_.pump_messages();
    game_.wait(500);  // the wait operation waits half: 250 ms
    ++dxp_game_index;
    send_request(dxp_white ? 'W' : 'Z');
    dxp_white = dxp_white ? 0 : 1;
  } else {
    series_done = true;
  }
}

}  // namespace altai
