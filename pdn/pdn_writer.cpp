#include "pdn/pdn_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <new>

#include "game/altai.h"
#include "pdn/pdn_texts.h"

namespace altai {

namespace {

bool is_control(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }

// The value as it goes between the quotes of a tag line: a line end inside
// it would break the header, a bare quote would end it early.
void append_tag_value(std::string& out, const std::string& value) {
  for (const char c : value) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      out += is_control(c) ? ' ' : c;
    }
  }
}

void append_tag(std::string& out, const char* name, const std::string& value) {
  out += '[';
  out += name;
  out += " \"";
  append_tag_value(out, value);
  out += "\"]\n";
}

int record_moves(const ALTAI& game) {
  return std::clamp(static_cast<int>(game.record.block.move_count), 0, kMaxGameMoves);
}

void show_error(ALTAI& game, const std::string& text) {
  game.ui().message_box(pdn_text::kCaption, text, MessageIcon::Error);
}

}  // namespace

std::string PdnToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y.%m.%d", &local);
  return text;
}

bool BuildFenTags(const ALTAI& game, std::string& text) {
  Board start;
  std::copy(std::begin(game.record.block.start_position),
            std::end(game.record.block.start_position), start.begin());
  // Codes other than the four pieces count as empty, as in the position text.
  // The initial men with Black to move need the tags too, or the side is lost.
  const std::string position = write_position_text(start);
  if (position == kInitialPositionText && game.record.block.start_side != kBlack) return false;

  std::string white, black;
  for (int s = 0; s < kSquares; ++s) {
    std::string* list = nullptr;
    bool king = false;
    switch (position[static_cast<size_t>(s)]) {
      case 'w': list = &white; break;
      case 'W': list = &white; king = true; break;
      case 'z': list = &black; break;
      case 'Z': list = &black; king = true; break;
      default: continue;
    }
    if (!list->empty()) *list += ',';
    if (king) *list += 'K';
    *list += std::to_string(square_number(s));
  }
  text += "[SetUp \"1\"]\n[FEN \"";
  text += game.record.block.start_side != 0 ? 'W' : 'B';
  text += ":W" + white + ":B" + black + ".\"]\n";
  return true;
}

void BuildPdnMoveText(const ALTAI& game, std::string& text) {
  const int n = record_moves(game);
  char piece[24];
  for (int i = 0; i < n; ++i) {
    if (i % 2 == 0) {
      const int j = i / 2 + 1;
      if (i > 5 && j % 4 == 1) text += '\n';
      std::snprintf(piece, sizeof piece, "%d. ", j);
      text += piece;
    }
    const Move& m = game.record.moves[i];
    std::snprintf(piece, sizeof piece, "%02d%c%02d ", m.from + 1, is_capture(m) ? 'x' : '-',
                  m.to + 1);
    text += piece;
  }
}

std::string PdnGameText(const ALTAI& game, const PdnHeader& header) {
  std::string text = "\n";
  append_tag(text, "Event", header.event);
  append_tag(text, "Date", header.date);
  append_tag(text, "Site", header.site);
  append_tag(text, "White", header.white);
  append_tag(text, "Black", header.black);
  append_tag(text, "Result", header.result);
  append_tag(text, "Round", header.round);
  text += "[GameType \"20\"]\n";
  BuildFenTags(game, text);
  text += '\n';
  BuildPdnMoveText(game, text);
  // The Result closes the move text as it stands: the reader compares it
  // with the tag's value token for token.
  for (const char c : header.result) text += is_control(c) ? ' ' : c;
  text += "\n\n";
  return text;
}

bool WritePdnGame(ALTAI& game, const std::string& file_name, PdnHeader header) {
  std::FILE* file = std::fopen(file_name.c_str(), "ab");
  if (file == nullptr) {
    show_error(game, pdn_text::kWriteOpenFailed + file_name);
    return false;
  }
  if (header.date.empty()) header.date = PdnToday();

  // The whole game is made before anything is written, so that a failure
  // never leaves half a game in the file.
  std::string bytes;
  try {
    const std::string text = PdnGameText(game, header);
    bytes.reserve(text.size() + static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
    for (const char c : text) {
      if (c == '\n') bytes += '\r';
      bytes += c;
    }
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    show_error(game, pdn_text::kWriteNoMemory);
    return false;
  }

  std::fseek(file, 0, SEEK_END);
  const long before = std::ftell(file);
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fflush(file) == 0 && ok;
  if (!ok && before >= 0) {
    // Take back whatever part of the game reached the file.
    std::clearerr(file);
    if (ftruncate(fileno(file), before) != 0) {
      // Nothing more can be done; the message below still tells of it.
    }
  }
  ok = std::fclose(file) == 0 && ok;
  if (!ok) show_error(game, pdn_text::kWriteFailed + file_name);
  return ok;
}

}  // namespace altai
