// The protocol state of one DXP connection, between the frames of the peer
// and the records of the program. It performs no input or output: each call
// says what to send to the peer, what to hand to the program and what to log.
#pragma once

#include <string>
#include <vector>

#include "dxp/dxp_record.h"
#include "dxp/dxp_wire.h"

namespace altai::dxp {

struct SessionActions {
  std::vector<std::string> to_peer;       // framed messages, NUL included, in order
  std::vector<RecordBytes> to_program;    // records for the receive queue, in order
  std::vector<std::string> log;           // lines for the library's log
  bool close = false;                     // end the connection after sending to_peer
};

class Session {
 public:
  // A frame from the peer. Valid messages become records; bad ones are
  // refused: logged, told to the peer in a chat, handed to the program as a
  // type 99 notice, and a bad GAMEREQ is answered with a refusing GAMEACC so
  // that the peer does not wait. A GAMEREQ during a game gets code 2 and the
  // game goes on. A GAMEEND during a game is confirmed at once with "E0<stop>"; the
  // confirmation of our own GAMEEND gets no answer, and a MOVE crossing it is
  // ignored. A GAMEACC nobody asked for and a MOVE outside a game are
  // refused. A BACKREQ is answered "K2": take-backs are not played.
  void on_frame(const Frame& frame, SessionActions& out);

  // A record of the program. Returns false, with error and a log line, when
  // it has no message or must not be sent now (a move outside a game, a game
  // end the peer has already ended and we have confirmed).
  bool on_record(const Record& record, SessionActions& out, std::string& error);

  // The connection ended: a disconnection record, and a fresh state.
  void on_closed(SessionActions& out);

  bool in_game() const { return in_game_; }

 private:
  // Logs the refusal, tells the peer in a chat (unless tell is false) and
  // hands the program a refusal notice.
  void refuse(const std::string& reason, SessionActions& out, bool tell = true);
  void send(const Message& message, SessionActions& out);
  void deliver(const Record& record, SessionActions& out);

  bool in_game_ = false;            // a GAMEACC with code 0 has passed, no GAMEEND since
  bool request_pending_ = false;    // we sent a GAMEREQ, its GAMEACC has not come
  bool own_end_pending_ = false;    // we ended the game, the confirmation has not come
  bool peer_end_confirmed_ = false; // the peer ended the game and we confirmed it
  std::string own_name_ = "Altai";  // the name in our last GAMEREQ or GAMEACC
};

}  // namespace altai::dxp
