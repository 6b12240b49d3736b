// Fuzz entry point: the DXP message decoder on any bytes, the conversions to
// records, the framing of a byte stream and the protocol state fed from it,
// and the record decoder on any 131 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dxp/dxp_record.h"
#include "dxp/dxp_session.h"
#include "dxp/dxp_wire.h"

namespace {

using namespace altai::dxp;

void require(bool ok) {
  if (!ok) std::abort();
}

void require_reason(const std::string& error) {
  require(!error.empty() && error.find('\n') == std::string::npos);
}

// A record goes to bytes and back unchanged.
void check_record(const Record& r) {
  RecordBytes b{};
  std::string error;
  require(encode_record(r, b, error));
  Record back;
  require(decode_record(b.data(), back, error));
  RecordBytes again{};
  require(encode_record(back, again, error) && again == b);
}

// One message: refused with a reason, or read; what is read writes back to a
// message that reads the same, and becomes a record that fits its layout.
void check_message(std::string_view text) {
  Message m;
  std::string error;
  if (!decode_message(text, m, error)) {
    require_reason(error);
    return;
  }
  std::string written;
  if (encode_message(m, written, error)) {
    Message back;
    std::string again;
    require(decode_message(written, back, error));
    require(encode_message(back, again, error) && again == written);
    // Text the encoder accepts in canonical form comes back byte for byte.
    if (written.size() == text.size()) require(written == text || text[0] == 'R' || text[0] == 'A');
  }
  Record r;
  int code = -1;
  if (message_to_record(m, r, error, code)) {
    require(code == 0);
    check_record(r);
    Message out;
    if (!record_to_message(r, out, error)) require(std::holds_alternative<Chat>(r));
  } else {
    require_reason(error);
    require(std::holds_alternative<GameReqMsg>(m) && (code == 1 || code == 2));
  }
}

// Everything a session hands out is well formed.
void check_actions(const SessionActions& a) {
  for (const std::string& f : a.to_peer) {
    require(!f.empty() && f.back() == '\0' && f.size() <= kMaxMessage + 1);
    Message m;
    std::string error;
    require(decode_message(std::string_view(f).substr(0, f.size() - 1), m, error));
  }
  for (const RecordBytes& r : a.to_program) {
    Record rec;
    std::string error;
    require(decode_record(r.data(), rec, error));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_message(bytes);

  // The same bytes as a stream, cut in two at a place the input chooses.
  FrameReader reader;
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  reader.feed(bytes.substr(0, cut));
  reader.feed(bytes.substr(cut));
  require(reader.pending() <= size);

  // Each frame goes to a session; between frames the program answers as the
  // frame's length chooses, so that games start, run and end.
  Session session;
  Frame frame;
  int n = 0;
  while (reader.next(frame)) {
    require(frame.text.size() <= kMaxMessage && frame.length >= frame.text.size());
    if (!frame.too_long()) check_message(frame.text);
    SessionActions a;
    session.on_frame(frame, a);
    check_actions(a);
    SessionActions b;
    std::string error;
    switch ((frame.length + static_cast<std::size_t>(n++)) % 5) {
      case 0: {
        GameRequest r;
        r.name = "Altai";
        r.minutes = 5;
        session.on_record(r, b, error);
        break;
      }
      case 1:
        session.on_record(GameAccept{"Altai", 0}, b, error);
        break;
      case 2: {
        MoveRecord m;
        m.from = 32;
        m.to = 28;
        session.on_record(m, b, error);
        break;
      }
      case 3:
        session.on_record(GameEnd{}, b, error);
        break;
      default:
        break;
    }
    check_actions(b);
  }
  SessionActions closed;
  session.on_closed(closed);
  check_actions(closed);
  require(closed.to_program.size() == 1 && record_type(closed.to_program[0].data()) == 0);

  if (size >= kRecordSize) {
    Record r;
    std::string error;
    if (decode_record(data, r, error))
      check_record(r);
    else
      require_reason(error);
  }
  return 0;
}
