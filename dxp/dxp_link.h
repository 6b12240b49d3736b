// The program's side of the DXP link: loading libdxp.so, connecting as
// master or slave, the records sent and received, the queue of received
// records handled one per idle pass, the opponent's moves played on the
// board, and the end of each game with its PDN log and the master's series.
// No window here: the main window's DXP menu and altai-cli dxp drive it and
// show its status texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>

#include "dxp/dxp.h"
#include "dxp/dxp_record.h"
#include "rules/move.h"

namespace altai {

class ALTAI;

// The six entry points of the loaded library.
struct DxpEntryPoints {
  int (*socket_connect)(int, const char*, void*, dxp_notify_fn) = nullptr;
  int (*nulmodem_connect)(int, int, void*, dxp_notify_fn) = nullptr;
  int (*disconnect)(int) = nullptr;
  int (*receive_message)(int, void*) = nullptr;
  int (*send_message)(int, const void*) = nullptr;
  int (*oldremote_connect)() = nullptr;
};

class DxpLink {
 public:
  explicit DxpLink(ALTAI& game);
  // Disconnects and unloads the library.
  ~DxpLink();
  DxpLink(const DxpLink&) = delete;
  DxpLink& operator=(const DxpLink&) = delete;

  // --- Settings ("DXP" keys) --------------------------------------------------------
  std::string dxp_name = "Altai";  // this program's DXP name
  std::string ip = "127.0.0.1";    // the master's host, "host" or "host:port"
  std::string slave_host = "0";    // what the slave listens on: "0" or "0:port"
  int32_t port_com = 1;            // serial port number
  int32_t nb_parties = 1;          // games of the master's series

  // --- State ----------------------------------------------------------------------
  int32_t dxp_active = 0;      // the link is active
  int32_t dxp_master = 0;      // this side connected as master
  int32_t dxp_white = 0;       // this program plays White in the current game
  int32_t dxp_game_index = 0;  // index of the current game in the series (the slave counts
                               // the requests of its connection)
  int32_t dxp_queue_busy = 0;  // the queue handler is running
  std::string dxp_opponent_name;
  bool connected = false;      // a connection call succeeded and was not closed
  bool game_running = false;   // a DXP game was started and has not ended
  bool series_done = false;    // the master's last game of the series has ended
  bool peer_disconnected = false;  // a disconnection notice was handled
  bool awaiting_game_end = false;  // our game end has not been confirmed yet
  int refusal_code = 0;  // the code of the peer's last refusal that ended the master's series
  std::deque<dxp::RecordBytes> queue;  // received records, oldest first

  // --- Files ----------------------------------------------------------------------
  std::string library_name = "libdxp.so";  // a bare name is looked for beside the program first
  std::string connection_log_path = "dxp.log";  // emptied at each socket connection
  std::string refused_move_log_path;  // "DXP.log" in the program's folder
  std::string pdn_folder;             // "DXP" in the program's folder, created when missing
  int connect_retry_seconds = 30;

  // --- What the driver shows ------------------------------------------------------
  std::function<void(const std::string&)> on_status;   // the status strip Panel2
  std::function<void(const std::string&)> on_caption;  // the main window's caption
  // Called on the library's thread for each record that arrives: post an
  // event whose handler calls arrival(). Set before connecting.
  std::function<void()> on_notify;
  // After the end of a DXP game has been handled (result 0, 1 or 2).
  std::function<void(int result, const std::string& pdn_file)> on_game_end;

  // --- Library ----------------------------------------------------------------------
  // Loads the library with its six entry points once; false when it is not
  // there (no message) or an entry point is missing ("Pb chargement fonctions
  // DXP.DLL", the library unloaded).
  bool load_dxp_library();
  bool loaded() const { return handle_ != nullptr; }
  // Entry points given directly (tests), in place of a loaded library.
  void use_entry_points(const DxpEntryPoints& entry_points);

  // --- Commands ---------------------------------------------------------------------
  // "Se connecter Socket" / "Se connecter NULL Modem" as master or slave,
  // retrying for connect_retry_seconds; true when connected.
  bool connect_socket(bool master);
  bool connect_nulmodem(bool master);
  // "Attendre invitation": status only.
  void wait_invitation();
  // "Inviter": a game request for the first game of a series, this program White.
  void invite();
  // "Fermer connexion": disconnect, inactive, status "DXP : Déconnecté.".
  void close_connection();
  // dxp_disconnect, then "déconnexion" in the connection log, which is closed.
  void disconnect();
  void send_record(const dxp::Record& record);
  // A move of this program's side.
  void send_move(const Move& move);

  // --- Arrivals ---------------------------------------------------------------------
  // The arrival event: takes one record from the library into the queue.
  void arrival();
  // The idle handler: handles the oldest record; true when one was handled.
  bool handle_queue();
  // Plays a received move for the opponent; false, with the refusal report,
  // when it is not a legal move of the opponent in the game position.
  bool play_received_move(const dxp::MoveRecord& move);

  // --- What the game flow asks of the link --------------------------------------
  // After a move has been shown: sends this program's own moves; a master
  // with 180 half-moves played ends the game as a draw instead.
  void move_shown(const Move& move, int side);
  // From game_over: true when a DXP game takes the result (no result box).
  bool take_game_over(int result);
  // The end of a DXP game: PDN log, game end sent (unless the peer ended the
  // game), the master's next game.
  void end_of_game(int result, bool send_game_end);

  // Half-moves after which the master ends a game as a draw.
  static constexpr int kMaxPlies = 180;

 private:
  void status(const std::string& text);
  void log_line(const std::string& text);
  void start_game(int mode, int side, const std::string& position);
  // A game request of the master with this colour for the peer.
  void send_request(char invited_colour);
  // A game that cannot go on: logged, ended as a draw with a game end.
  void abandon_game(const std::string& reason);
  // A chat line to the peer saying what was refused.
  void tell_peer(const std::string& text);
  void handle(const dxp::Record& record);
  void unload();
  bool connect_with_retry(const std::function<int()>& attempt);
  bool connecting_ = false;  // a connection is being tried (events run meanwhile)
  bool finish_connection(bool master, bool ok);
  static void notify_trampoline(void* target);

  ALTAI& game_;
  void* handle_ = nullptr;
  DxpEntryPoints dxp_;
  bool have_entry_points_ = false;
  std::FILE* connection_log_ = nullptr;
  int32_t requests_received_ = 0;
  bool invited_ = false;    // a game request went out on this connection
  bool reinvited_ = false;  // the last request was sent again after a refusal with code 2
  dxp::GameRequest last_request_;
};

}  // namespace altai
