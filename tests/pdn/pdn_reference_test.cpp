// The PDN reader on files written by other programs and sites (the shared
// reference folder, read in place): every game listed either loads or is
// refused for one of the reader's reasons, and the counts per file are the
// ones the files' contents explain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>

#include "pdn/pdn_reader.h"
#include "pdn/pdn_writer.h"
#include "tests/pdn/pdn_test_support.h"

namespace altai {
namespace {

namespace fs = std::filesystem;

fs::path reference_pdn_dir() {
#ifdef ALTAI_SHARED_DIR
  const fs::path dir = fs::path(ALTAI_SHARED_DIR) / "reference" / "pdn";
  if (fs::is_directory(dir)) return dir;
#endif
  return {};
}

// Games listed and loaded per file, and why the others are not.
struct Expected {
  int found;
  int loaded;
  const char* why;
};

const std::map<std::string, Expected> kExpected = {
    {"bluescorpio-lidraughts-training/src/content/materials/pdns/2026-07-09-张立.pdn", {0, 0, "no empty line at the end"}},
    {"bluescorpio-lidraughts-training/src/content/materials/pdns/2026-07-19-李玥汐.pdn", {0, 0, "no empty line at the end"}},
    {"bluescorpio-lidraughts-training/src/content/materials/pdns/2026-08-02-yaohaochen.pdn", {0, 0, "no empty line at the end"}},
    {"bluescorpio-lidraughts-training/src/content/materials/pdns/2026-08-28-Zack.pdn", {0, 0, "no empty line at the end"}},
    {"mobydam/babasy1.pdn", {43, 43, ""}},
    {"mobydam/babasy3.pdn", {49, 49, ""}},
    {"mobydam/babasy4.pdn", {49, 48, "game 49 gives a king capture with its landing square (2x30x17)"}},
    {"mobydam/babasy5.pdn", {41, 41, ""}},
    {"mobydam/babasy8.pdn", {30, 30, ""}},
    {"mobydam/diversen.pdn", {13, 13, ""}},
    {"mobydam/flankgam.pdn", {5, 5, ""}},
    {"mobydam/loi20.pdn", {22, 22, ""}},
    {"mobydam/loi21.pdn", {24, 24, ""}},
    {"mobydam/loi23.pdn", {12, 12, ""}},
    {"mobydam/opening1.pdn", {44, 44, ""}},
    {"mobydam/sur01.pdn", {77, 77, ""}},
    {"mobydam/sur06.pdn", {73, 73, ""}},
    {"mobydam/sur11.pdn", {61, 61, ""}},
    {"mobydam/sur16.pdn", {66, 66, ""}},
    {"mobydam/toprest1.pdn", {27, 27, ""}},
    {"mobydam/wierswal.pdn", {20, 20, ""}},
    {"bas080-dammen/t/all.pdn", {190, 190, ""}},
    {"bas080-dammen/t/wk2007_amrilloewm_vs_domcheva.pdn", {0, 0, "no empty line after the last move text"}},
    {"wiegerw-pdn/games/succeed/090417ronde12.pdn", {7, 7, ""}},
    {"wiegerw-pdn/games/succeed/Cat.B1.pdn", {37, 37, ""}},
    {"wiegerw-pdn/games/succeed/DUTCH96H.pdn", {12, 12, "13th game: no empty line at the end"}},
    {"wiegerw-pdn/games/succeed/PROF2.pdn", {16, 16, ""}},
    {"wiegerw-pdn/games/succeed/PWCP 2a.pdn", {58, 58, "59th game: no empty line at the end"}},
    {"wiegerw-pdn/games/succeed/PWCP_2.pdn", {50, 50, "51st game: no empty line at the end"}},
    {"wiegerw-pdn/games/succeed/wk2003.pdn", {22, 22, "23rd game: no empty line at the end"}},
    {"wiegerw-pdn/games/succeed/schildpad.pdn", {34, 34, ""}},
    {"wiegerw-pdn/games/succeed/kurnik.pdn", {3, 0, "captures with landing squares; 4th game: no empty line at the end"}},
    {"wiegerw-pdn/games/succeed/nk ronde 01.pdn", {7, 2, "variations read as moves"}},
    {"wiegerw-pdn/games/succeed/windragon.pdn", {0, 0, "bracketed comments on every line before the first empty line: all read as tag lines"}},
    {"wiegerw-pdn/games/succeed/fen.pdn", {0, 0, "no White, Black, Result tags"}},
    {"wiegerw-pdn/games/succeed/gameterminator.pdn", {0, 0, "no tags"}},
    {"wiegerw-pdn/games/succeed/linecomment.pdn", {0, 0, "no tags"}},
    {"wiegerw-pdn/games/succeed/movestrength.pdn", {0, 0, "no tags"}},
    {"wiegerw-pdn/games/succeed/string.pdn", {0, 0, "no Result tag"}},
    {"wiegerw-pdn/games/fail/40Camp.DamaInternazionaleAssoluto.pdn", {45, 43, "two move texts without their Result"}},
    {"wiegerw-pdn/games-11c652f/fail/40Camp.DamaInternazionaleAssoluto.pdn", {45, 43, "two move texts without their Result"}},
    {"wiegerw-pdn/games/fail/Cat.A1.pdn", {35, 34, "a move text ending 1-0 under Result \"*\""}},
    {"wiegerw-pdn/games/fail/nested_comment.pdn", {0, 0, "no tags"}},
    {"wiegerw-pdn/doc-examples/examples-1-international-game.pdn", {0, 0, "no empty line at the end"}},
    {"wiegerw-pdn/doc-examples/examples-2-analysis-variations.pdn", {0, 0, "no empty line at the end"}},
    {"wiegerw-pdn/doc-examples/examples-4-electronic-board-setups.pdn", {0, 0, "no Result tag"}},
    {"RoepStoep-lidraughts/modules/importer/src/test/DataFormTest.fromPosition.pdn", {0, 0, "no White and Black tags"}},
    {"RoepStoep-lidraughts/modules/importer/src/test/PdnIOPerfTest.longPdn.pdn", {0, 0, "no empty line at the end"}},
    // Other variants on 8x8 boards: the moves are not the reader's (alphanumeric
    // squares are no moves, so those games read as empty ones).
    {"negative/wiegerw-pdn/games/succeed/OCA_2.0.pdn", {42, 0, "checkers moves are illegal here"}},
    {"negative/wiegerw-pdn/games/fail/mrdrcd07.pdn", {72, 72, "alphanumeric moves: read as games without moves"}},
    {"negative/wiegerw-pdn/games-11c652f/succeed/ussr1947.pdn", {53, 53, "alphanumeric moves: read as games without moves"}},
    {"negative/wiegerw-pdn/doc-examples/examples-3-checkers-gametype21.pdn", {0, 0, "no empty line at the end"}},
};

// Number of decimal numbers in a token: 3 or more for a capture written with
// its landing squares.
int numbers_in(const std::string& token) {
  int n = 0;
  for (size_t i = 0; i < token.size(); ++i)
    if (std::isdigit(static_cast<unsigned char>(token[i])) &&
        (i == 0 || !std::isdigit(static_cast<unsigned char>(token[i - 1]))))
      ++n;
  return n;
}

// The game's own move text: from its position to the next line starting
// with "[" (or the end), comments removed.
std::string own_move_text(const std::string& bytes, int64_t position) {
  std::string text;
  int depth = 0;
  for (size_t i = static_cast<size_t>(position); i < bytes.size(); ++i) {
    const char c = bytes[i];
    if ((c == '\n' || c == '\r') && i + 1 < bytes.size() && bytes[i + 1] == '[' && depth == 0) break;
    if (c == '{') ++depth;
    if (depth == 0) text += c;
    if (c == '}' && depth > 0) --depth;
  }
  return text;
}

// Why a refused game is refused, or empty when no reason of the reader's
// explains it.
std::string refusal(const std::string& file, const std::string& bytes, const PdnGameEntry& e,
                    const PdnLoadReport& r) {
  if (r.failure == PdnLoadFailure::TooLong) return "more than 300 moves";
  if (r.failure != PdnLoadFailure::IllegalMove) return {};
  if (r.moves_before_header >= 0 && r.moves_played >= r.moves_before_header)
    return "no Result token closes the move text";
  if (numbers_in(r.failed_move) >= 3) return "capture with landing squares";
  if (own_move_text(bytes, e.move_text_position).find('(') != std::string::npos)
    return "variation";
  if (file.starts_with("negative/")) return "another variant";
  return {};
}

// [PlyCount "n"] values in file order, one per game, or empty when some
// game has none.
std::vector<int> ply_counts(const std::string& bytes, int games) {
  std::vector<int> counts;
  const std::regex tag(R"re(\[PlyCount\s+"(\d+)"\])re");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), tag); it != std::sregex_iterator(); ++it)
    counts.push_back(std::stoi((*it)[1]));
  if (static_cast<int>(counts.size()) != games) counts.clear();
  return counts;
}

TEST(PdnReferenceFiles, EveryGameLoadsOrIsRefusedForAReaderReason) {
  const fs::path dir = reference_pdn_dir();
  if (dir.empty()) GTEST_SKIP() << "no reference/pdn folder beside the checkout";

  std::vector<fs::path> files;
  for (const auto& item : fs::recursive_directory_iterator(dir))
    if (item.is_regular_file() && item.path().extension() == ".pdn") files.push_back(item.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  test::PdnGame g;
  const std::string copy = g.dir.file("copy.pdn");
  int total_found = 0, total_loaded = 0;
  for (const fs::path& path : files) {
    const std::string name = fs::relative(path, dir).generic_string();
    SCOPED_TRACE(name);
    const std::string bytes = test::read_file(path.string());
    PdnPicker picker(g.game);
    picker.log_name = g.log;
    const int found = picker.Lire_fichier(path.string());
    // Games of other variants load without their moves: no count to compare.
    const std::vector<int> plies =
        name.starts_with("negative/") ? std::vector<int>{} : ply_counts(bytes, found);
    std::map<std::string, int> reasons;
    int loaded = 0;
    for (int k = 0; k < found; ++k) {
      const PdnGameEntry& e = picker.games()[static_cast<size_t>(k)];
      if (!picker.charger_partie(k)) {
        const std::string why = refusal(name, bytes, e, picker.last_load());
        EXPECT_FALSE(why.empty()) << "game " << k + 1 << " refused at move "
                                  << picker.last_load().moves_played + 1 << " ("
                                  << picker.last_load().failed_move << ") for no reason of the reader's";
        ++reasons[why];
        continue;
      }
      ++loaded;
      const GameRecord loaded_record = g.game.record;
      if (!plies.empty()) {
        EXPECT_EQ(loaded_record.block.move_count, plies[static_cast<size_t>(k)]) << "game " << k + 1;
      }
      // Written back and read again, the game is the same.
      std::filesystem::remove(copy);
      ASSERT_TRUE(WritePdnGame(g.game, copy, {e.event, e.date, "", e.white, e.black, e.result, e.round}));
      PdnPicker again(g.game);
      again.log_name = g.log;
      ASSERT_EQ(again.Lire_fichier(copy), 1);
      ASSERT_TRUE(again.charger_partie(0)) << "game " << k + 1 << " written back";
      EXPECT_EQ(0, std::memcmp(&g.game.record.block, &loaded_record.block, 56)) << "game " << k + 1;
      ASSERT_EQ(g.game.record.block.move_count, loaded_record.block.move_count);
      for (int i = 0; i < loaded_record.block.move_count; ++i)
        ASSERT_TRUE(same_move(g.game.record.moves[i], loaded_record.moves[i])) << "game " << k + 1;
    }
    std::string summary;
    for (const auto& [why, n] : reasons) summary += ", " + std::to_string(n) + " " + why;
    std::printf("[ pdn file ] %-70s found %3d loaded %3d%s\n", name.c_str(), found, loaded, summary.c_str());
    total_found += found;
    total_loaded += loaded;

    const auto it = kExpected.find(name);
    if (it != kExpected.end()) {
      EXPECT_EQ(found, it->second.found) << it->second.why;
      EXPECT_EQ(loaded, it->second.loaded) << it->second.why;
    }
  }
  std::printf("[ pdn file ] all files: found %d loaded %d\n", total_found, total_loaded);
}

}  // namespace
}  // namespace altai
