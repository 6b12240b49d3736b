// Encoding and decoding of the 131-byte DXP records.
#include "dxp/dxp_record.h"

#include <algorithm>
#include <cstring>

namespace altai::dxp {

namespace {

// Converts between the typed Record variant and the fixed-size byte image, in both directions.
// encode_record visits Encoder, which checks the fields, fills a zeroed image structure and copies
// it into a buffer; the type code is written into the first four bytes after that. decode_record
// reads the type first, loads the matching image, extracts its fields and applies the
// check_request and check_move tests that encoding also uses. The caller's output is assigned only
// once everything has passed, and the error text only on failure.
void put16(uint8_t* at, int value) {
  const auto v = static_cast<uint16_t>(static_cast<int16_t>(value));
  at[0] = static_cast<uint8_t>(v & 0xff);
  at[1] = static_cast<uint8_t>(v >> 8);
}
// The two bytes first combine to 0..65535, and the cast restores the sign: FF FF gives 65535, then
// -1.
int get16(const uint8_t* at) { return static_cast<int16_t>(at[0] | at[1] << 8); }

// The shifts work on an unsigned copy so that negative values have a defined byte pattern: -1
// becomes FF FF FF FF.
void put32(uint8_t* at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
// Each byte is widened to 32 unsigned bits before its shift; a top byte of 80 hex or more would
// otherwise be shifted into the sign bit of an int.
int32_t get32(const uint8_t* at) {
  return static_cast<int32_t>(uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 |
                              uint32_t{at[3]} << 24);
}

// put16 drops the high bits without notice, so values are tested here before they are stored:
// 40000 would be read back as -25536.
bool fits16(int v) { return v >= INT16_MIN && v <= INT16_MAX; }
bool is_colour(char c) { return c == 'W' || c == 'Z'; }
bool is_square(int v) { return v >= 1 && v <= 50; }

// The checks of a game request and of a move that encoding and decoding share.
bool check_request(const GameRequest& r, std::string& error) {
  if (!is_colour(r.invited_colour) || !is_colour(r.side_to_move)) {
    error = "game request: colours must be 'W' or 'Z'";
    return false;
  }
  // The encoder copies exactly 50 bytes out of this string, so its length must be established here
  // first.
  if (!valid_position(r.position)) {
    error = "game request: the position must be 50 letters from \"ewzWZ\"";
    return false;
  }
  return true;
}
bool check_move(const MoveRecord& r, std::string& error) {
  if (!is_square(r.from) || !is_square(r.to)) {
    error = "move: origin and destination must be squares 1..50";
    return false;
  }
  // This test has to precede the loop, which indexes an array of kMaxCaptures entries by count.
  if (r.count < 0 || r.count > kMaxCaptures) {
    error = "move: " + std::to_string(r.count) + " captured pieces (at most 20)";
    return false;
  }
  for (int i = 0; i < r.count; ++i) {
    if (!is_square(r.captured[i])) {
      error = "move: captured squares must be 1..50";
      return false;
    }
  }
  return true;
}

// Copies a text with its terminator into a field of size bytes.
bool put_text(char* field, std::size_t size, const std::string& text, const char* what,
              std::string& error) {
  // Equality is refused too, because the terminator needs a byte: a 33-byte name field takes at
  // most 32. An embedded zero is refused since get_text would stop there and lose the rest.
  if (text.size() >= size || text.find('\0') != std::string::npos) {
    error = std::string(what) + " longer than " + std::to_string(size - 1) + " bytes";
    return false;
  }
  // No terminator is written. The field must belong to a zero-initialized image, as in every
  // Encoder overload, so the byte after the text is already 0.
  std::memcpy(field, text.data(), text.size());
  return true;
}
bool get_text(const char* field, std::size_t size, std::string& text, const char* what,
              std::string& error) {
  // The search is bounded by the field size, so a field without a zero is reported instead of
  // being read past its end. Bytes after the first zero are ignored.
  const void* end = std::memchr(field, 0, size);
  if (!end) {
    error = std::string(what) + " is not zero-terminated within " + std::to_string(size) +
            " bytes";
    return false;
  }
  text.assign(field, static_cast<const char*>(end));
  return true;
}

// The images are byte-only structures of the record's size: copied in and out.
template <class Image>
Image load(const uint8_t* bytes) {
  // The copy takes the full record size, so bytes must point to at least kRecordSize readable
  // bytes; no alignment is needed.
  static_assert(sizeof(Image) == kRecordSize);
  Image im;
  std::memcpy(&im, bytes, sizeof im);
  return im;
}
// Replaces the whole buffer, including the type bytes, which are still 0 in the image.
template <class Image>
void store(RecordBytes& bytes, const Image& im) {
  static_assert(sizeof(Image) == kRecordSize);
  std::memcpy(bytes.data(), &im, sizeof im);
}

// Visitor with one overload per alternative of Record. It refers to the buffer and error text of
// encode_record; a false result means error is set and the buffer was not touched.
struct Encoder {
  RecordBytes& b;
  std::string& error;

  // There are no fields to store, and the type code is 0 as well, so this record is all zero
  // bytes.
  bool operator()(const Disconnected&) const { return true; }
  bool operator()(const GameRequest& r) const {
    GameRequestImage im{};
    if (!fits16(r.version) || !fits16(r.minutes) || !fits16(r.moves) || r.minutes < 0 ||
        r.moves < 0) {
      error = "game request: version, minutes or moves outside 0..32767";
      return false;
    }
    if (!check_request(r, error)) return false;
    if (!put_text(im.name, sizeof im.name, r.name, "game request: name", error)) return false;
    put16(im.version, r.version);
    im.invited_colour = r.invited_colour;
    put16(im.minutes, r.minutes);
    put16(im.moves, r.moves);
    im.side_to_move = r.side_to_move;
    // The 51st byte of the field stays 0 and is the terminator that decoding looks for.
    std::memcpy(im.position, r.position.data(), 50);
    store(b, im);
    return true;
  }
  bool operator()(const GameAccept& r) const {
    GameAcceptImage im{};
    if (!fits16(r.code)) {
      error = "game acceptance: code outside 16 bits";
      return false;
    }
    if (!put_text(im.name, sizeof im.name, r.name, "game acceptance: name", error)) return false;
    put16(im.code, r.code);
    store(b, im);
    return true;
  }
  bool operator()(const MoveRecord& r) const {
    MoveImage im{};
    if (!check_move(r, error)) return false;
    if (!fits16(r.time)) {
      error = "move: time outside 16 bits";
      return false;
    }
    put16(im.time, r.time);
    put16(im.from, r.from);
    put16(im.to, r.to);
    put16(im.count, r.count);
    // check_move has already limited count to 20, well inside the 59 slots of the image; the
    // unused slots stay 0.
    for (int i = 0; i < r.count; ++i) put16(im.captured[i], r.captured[i]);
    store(b, im);
    return true;
  }
  bool operator()(const GameEnd& r) const {
    GameEndImage im{};
    if (!fits16(r.reason) || !fits16(r.stop)) {
      error = "game end: codes outside 16 bits";
      return false;
    }
    put16(im.reason, r.reason);
    put16(im.stop, r.stop);
    store(b, im);
    return true;
  }
  // Chat and Refused share one image and differ only in the type code that encode_record adds.
  bool operator()(const Chat& r) const { return put_text_record(r.text, "chat text"); }
  bool operator()(const BackRequest& r) const {
    BackRequestImage im{};
    if (!fits16(r.move_number) || !is_colour(r.side_to_move)) {
      error = "take-back request: bad move number or colour";
      return false;
    }
    put16(im.move_number, r.move_number);
    im.side_to_move = r.side_to_move;
    store(b, im);
    return true;
  }
  bool operator()(const BackAccept& r) const {
    if (!fits16(r.code)) {
      error = "take-back answer: code outside 16 bits";
      return false;
    }
    BackAcceptImage im{};
    put16(im.code, r.code);
    store(b, im);
    return true;
  }
  bool operator()(const Refused& r) const { return put_text_record(r.reason, "refusal text"); }

  bool put_text_record(const std::string& text, const char* what) const {
    TextImage im{};
    if (!put_text(im.text, sizeof im.text, text, what, error)) return false;
    store(b, im);
    return true;
  }
};

}  // namespace

// Entries beyond count are ignored, so leftovers there do not make two moves differ. The clamp
// keeps the comparison inside the arrays for an unchecked count: 25 compares 20 entries, -3
// compares none.
bool operator==(const MoveRecord& a, const MoveRecord& b) {
  return a.time == b.time && a.from == b.from && a.to == b.to && a.count == b.count &&
         std::equal(a.captured.begin(), a.captured.begin() + std::clamp(a.count, 0, kMaxCaptures),
                    b.captured.begin());
}
bool operator==(const GameRequest& a, const GameRequest& b) {
  return a.version == b.version && a.name == b.name && a.invited_colour == b.invited_colour &&
         a.minutes == b.minutes && a.moves == b.moves && a.side_to_move == b.side_to_move &&
         a.position == b.position;
}
bool operator==(const GameAccept& a, const GameAccept& b) {
  return a.name == b.name && a.code == b.code;
}

// The table must list the codes in the order of the variant's alternatives. The assertion catches
// a missing entry but not two swapped ones. The index cannot serve as the code itself: Refused has
// index 8 but code 99.
int32_t record_type(const Record& record) {
  static constexpr int32_t kTypes[] = {kRecordDisconnected, kRecordGameRequest, kRecordGameAccept,
                                       kRecordMove,         kRecordGameEnd,     kRecordChat,
                                       kRecordBackRequest,  kRecordBackAccept,  kRecordRefused};
  static_assert(std::size(kTypes) == std::variant_size_v<Record>);
  return kTypes[record.index()];
}

int32_t record_type(const uint8_t* bytes) { return get32(bytes); }

bool valid_position(const std::string& position) {
  // Only length and alphabet are tested, not how many pieces stand on the board.
  return position.size() == 50 &&
         position.find_first_not_of("ewzWZ") == std::string::npos;
}

bool encode_record(const Record& record, RecordBytes& out, std::string& error) {
  RecordBytes b{};
  if (!std::visit(Encoder{b, error}, record)) return false;
  // The type must be written after the visit, because store has just overwritten these four bytes
  // with zeros.
  put32(b.data(), record_type(record));
  out = b;
  return true;
}

bool decode_record(const uint8_t* bytes, Record& out, std::string& error) {
  const int32_t type = get32(bytes);
  switch (type) {
    case kRecordDisconnected:
      out = Disconnected{};
      return true;
    case kRecordGameRequest: {
      const auto im = load<GameRequestImage>(bytes);
      GameRequest r;
      if (!get_text(im.name, sizeof im.name, r.name, "game request: name", error)) return false;
      r.version = get16(im.version);
      r.invited_colour = im.invited_colour;
      r.minutes = get16(im.minutes);
      r.moves = get16(im.moves);
      r.side_to_move = im.side_to_move;
      // An early zero yields a shorter string here, which check_request then refuses for its
      // length.
      if (!get_text(im.position, sizeof im.position, r.position, "game request: position",
                    error))
        return false;
      if (!check_request(r, error)) return false;
      // check_request does not cover these two fields; stored bytes FF FF would arrive here as -1.
      if (r.minutes < 0 || r.moves < 0) {
        error = "game request: negative minutes or moves";
        return false;
      }
      out = std::move(r);
      return true;
    }
    case kRecordGameAccept: {
      const auto im = load<GameAcceptImage>(bytes);
      GameAccept r;
      if (!get_text(im.name, sizeof im.name, r.name, "game acceptance: name", error))
        return false;
      r.code = get16(im.code);
      out = std::move(r);
      return true;
    }
    case kRecordMove: {
      const auto im = load<MoveImage>(bytes);
      MoveRecord r;
      r.time = get16(im.time);
      r.from = get16(im.from);
      r.to = get16(im.to);
      r.count = get16(im.count);
      // The count comes straight from the bytes, so the loop uses a clamped copy while r.count
      // keeps the original for check_move. With 30, twenty squares are read and the move is then
      // refused.
      const int captured = std::clamp(r.count, 0, kMaxCaptures);
      for (int i = 0; i < captured; ++i) r.captured[i] = get16(im.captured[i]);
      if (!check_move(r, error)) return false;
      out = r;
      return true;
    }
    case kRecordGameEnd: {
      const auto im = load<GameEndImage>(bytes);
      out = GameEnd{get16(im.reason), get16(im.stop)};
      return true;
    }
    case kRecordChat:
    case kRecordRefused: {
      std::string text;
      // The temporary image lives until the end of this full expression, long enough for get_text
      // to copy the text out.
      if (!get_text(load<TextImage>(bytes).text, sizeof TextImage::text, text, "text", error))
        return false;
      if (type == kRecordChat)
        out = Chat{std::move(text)};
      else
        out = Refused{std::move(text)};
      return true;
    }
    case kRecordBackRequest: {
      const auto im = load<BackRequestImage>(bytes);
      BackRequest r{get16(im.move_number), im.side_to_move};
      if (!is_colour(r.side_to_move)) {
        error = "take-back request: colour must be 'W' or 'Z'";
        return false;
      }
      out = r;
      return true;
    }
    case kRecordBackAccept:
      out = BackAccept{get16(load<BackAcceptImage>(bytes).code)};
      return true;
    // The image of an empty receive also ends here, since -1 is no decodable type.
    default:
      error = "unknown record type " + std::to_string(type);
      return false;
  }
}

// Built by hand because Record has no alternative for this type, so encode_record cannot produce
// it.
RecordBytes none_record() {
  RecordBytes b{};
  put32(b.data(), kRecordNone);
  return b;
}

}  // namespace altai::dxp
