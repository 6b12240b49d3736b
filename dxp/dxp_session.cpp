// Protocol state of a DXP connection: answers the protocol requires, and
// which messages reach the program.
#include "dxp/dxp_session.h"

namespace altai::dxp {

// Tracks one connection and turns each event into actions collected in SessionActions: log lines,
// frames for the peer, records for the program and a request to close. on_frame takes what the
// peer sent, on_record what the program wants sent, and on_closed the end of the connection. They
// share flags for a pending request, a running game and the two sides' game ends, which decide
// whether a message passes, is dropped or is refused. The caller has to carry out the collected
// actions.
void Session::send(const Message& message, SessionActions& out) {
  std::string text, error;
  if (!encode_message(message, text, error)) {
    out.log.push_back("not sent: " + error);
    return;
  }
  out.log.push_back("-> " + printable(text));
  out.to_peer.push_back(frame_message(text));
}

void Session::deliver(const Record& record, SessionActions& out) {
  RecordBytes bytes{};
  std::string error;
  if (encode_record(record, bytes, error))
    out.to_program.push_back(bytes);
  else
    out.log.push_back("not handed to the program: " + error);
}

// With tell false the peer gets no chat line, but the log and the program still receive the
// refusal.
void Session::refuse(const std::string& reason, SessionActions& out, bool tell) {
  out.log.push_back("refused: " + reason);
  // The peer learns what was refused: it can send the message again, right.
  if (tell) {
    // The rfind call is a prefix test. "MOVE while no game is running" also has the prefix, but
    // in_game_ is false then, so it gets the general wording.
    const std::string text = in_game_ && reason.rfind("MOVE", 0) == 0
                                 ? "move refused (" + reason + "), waiting for a valid one"
                                 : "message refused: " + reason;
    send(ChatMsg{printable(text).substr(0, kMaxText)}, out);
  }
  // The cut matches the text field, 126 characters and a zero, so a long reason is shortened
  // rather than rejected by encode_record.
  deliver(Refused{printable(reason).substr(0, kMaxText)}, out);
}

void Session::on_frame(const Frame& frame, SessionActions& out) {
  std::string shown = printable(frame.text);
  if (frame.too_long()) shown += "... (" + std::to_string(frame.length) + " bytes)";
  if (frame.skipped > 0)
    out.log.push_back("dropped " + std::to_string(frame.skipped) +
                      " bytes of an overlong message before the next one");
  out.log.push_back("<- " + shown);

  Message message;
  std::string error;
  if (frame.too_long())
    error = "message too long: " + std::to_string(frame.length) + " characters (at most 127)";
  else
    decode_message(frame.text, message, error);
  // The result of decode_message is not used; a non-empty error marks the failure, for overlong
  // frames as well.
  if (!error.empty()) {
    // A request we cannot read still gets an answer, or the peer waits for ever.
    if (!frame.text.empty() && frame.text[0] == 'R') send(GameAccMsg{own_name_, 2}, out);
    refuse(error, out);
    return;
  }

  Record record;
  int refusal_code = 0;
  if (!message_to_record(message, record, error, refusal_code)) {
    if (refusal_code != 0) send(GameAccMsg{own_name_, refusal_code}, out);
    refuse(error, out);
    return;
  }
  // One game at a time: a request during a game is refused, the game goes on.
  if (std::holds_alternative<GameReqMsg>(message) && in_game_) {
    send(GameAccMsg{own_name_, 2}, out);
    refuse("GAMEREQ while a game is running", out);
    return;
  }

  if (const auto* acc = std::get_if<GameAccMsg>(&message)) {
    if (!request_pending_) {
      refuse("GAMEACC without a game request", out);
      return;
    }
    // One request admits one answer: a second GAMEACC is refused. A non-zero code also ends the
    // wait but starts no game.
    request_pending_ = false;
    if (acc->code == 0) {
      in_game_ = true;
      own_end_pending_ = false;
      peer_end_confirmed_ = false;
    }
  } else if (std::holds_alternative<MoveMsg>(message)) {
    // Tested before in_game_, which is already false once our GAMEEND went out; otherwise a move
    // the peer sent in the meantime would be refused.
    if (own_end_pending_) {
      out.log.push_back("ignored: a MOVE crossing our GAMEEND");
      return;
    }
    if (!in_game_) {
      refuse("MOVE while no game is running", out);
      return;
    }
  } else if (const auto* end = std::get_if<GameEndMsg>(&message)) {
    if (in_game_) {
      in_game_ = false;
      // Makes on_record reject a game end from the program for this game, which the next line
      // already answers.
      peer_end_confirmed_ = true;
      send(GameEndMsg{0, end->stop}, out);
      if (end->stop == 1) {
        out.log.push_back("the peer stops playing: closing");
        out.close = true;
      }
    } else {
      own_end_pending_ = false;  // the confirmation of ours, or a stale end: no answer
    }
  } else if (const auto* chat = std::get_if<ChatMsg>(&message)) {
    out.log.push_back("chat from the peer: " + printable(chat->text));
  } else if (std::holds_alternative<BackReqMsg>(message)) {
    // Take-back requests are answered with code 2 at once, without waiting for the program, which
    // still gets the record below.
    send(BackAccMsg{2}, out);
  }
  deliver(record, out);
}

bool Session::on_record(const Record& record, SessionActions& out, std::string& error) {
  Message message;
  if (!record_to_message(record, message, error)) {
    out.log.push_back("record of type " + std::to_string(record_type(record)) +
                      " not sent: " + error);
    return false;
  }
  if (const auto* req = std::get_if<GameReqMsg>(&message)) {
    own_name_ = req->name;
    request_pending_ = true;
    // own_end_pending_ is left alone until the game is accepted, so a late MOVE from the previous
    // game is still ignored.
    in_game_ = false;
    peer_end_confirmed_ = false;
  } else if (const auto* acc = std::get_if<GameAccMsg>(&message)) {
    own_name_ = acc->name;
    if (acc->code == 0) {
      in_game_ = true;
      own_end_pending_ = false;
      peer_end_confirmed_ = false;
    }
  } else if (std::holds_alternative<MoveMsg>(message)) {
    if (!in_game_) {
      error = own_end_pending_ ? "the game has been ended" : "no game is running";
      out.log.push_back("move not sent: " + error);
      return false;
    }
  } else if (std::holds_alternative<GameEndMsg>(message)) {
    // With no game running and neither flag set, the game end is sent without changing any state.
    if (!in_game_ && (peer_end_confirmed_ || own_end_pending_)) {
      error = peer_end_confirmed_ ? "the peer has ended this game already"
                                  : "this game end has been sent already";
      out.log.push_back("game end not sent: " + error);
      return false;
    }
    if (in_game_) {
      in_game_ = false;
      // Stays set until the peer's GAMEEND arrives, a new game is accepted or the connection
      // closes.
      own_end_pending_ = true;
    }
  }
  send(message, out);
  return true;
}

void Session::on_closed(SessionActions& out) {
  out.log.push_back(in_game_ ? "connection closed during a game" : "connection closed");
  // Cleared only after the log line above has read in_game_.
  in_game_ = request_pending_ = own_end_pending_ = peer_end_confirmed_ = false;
  deliver(Disconnected{}, out);
}

}  // namespace altai::dxp
