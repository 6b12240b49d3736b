// Helpers of the PDN tests: a scratch folder, whole files, games set up
// from a position and played from move texts.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "game/game_flow.h"
#include "pdn/pdn_reader.h"

namespace altai::test {

// A fresh folder, removed with everything in it at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "altai-pdn-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp " << pattern;
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string file(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "\n" written as "\r\n".
inline std::string crlf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A game object whose message boxes are kept, not shown.
struct PdnGame {
  HeadlessGame game;
  ScratchDir dir;
  std::string log = dir.file("PDN.log");

  // A new two-person game from fen (the initial position when empty).
  void start(std::string_view fen = {}) {
    std::string text(kInitialPositionText);
    int side = kWhite;
    if (!fen.empty()) {
      EXPECT_TRUE(ParseFen(fen, text, side)) << fen;
    }
    game.setup_position(3, side, text);
  }
  // Plays move texts from the side to move; false at the first one refused.
  bool play(std::initializer_list<std::string_view> moves) {
    for (const std::string_view m : moves) {
      int from, to;
      ParsePdnSquares(m, from, to);
      if (!PlayPdnMove(game, from, to, game.side_after(game.record.block.cursor), log)) return false;
    }
    return true;
  }
  bool has_message(std::string_view text) const {
    for (const auto& m : game.screen.messages)
      if (m.text == text) return true;
    return false;
  }
  std::string last_message() const {
    return game.screen.messages.empty() ? std::string() : game.screen.messages.back().text;
  }
};

}  // namespace altai::test
