// The PDN reader on files written by other programs and sites (the shared
// reference folder, read in place): every game loads, with the number of
// moves its PlyCount tag gives, and reads back the same once written,
// except the few named here, refused for their reason.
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

// Games listed and loaded per file, and why the others are not. Every file
// not named here loads whole.
struct Expected {
  int found;
  int loaded;
  PdnLoadFailure why;  // of the games not loaded
  const char* reason;  // in the command line's text of each refusal
};

const std::map<std::string, Expected> kExpected = {
    {"RoepStoep-lidraughts/modules/importer/src/test/PdnIOPerfTest.longPdn.pdn",
     {1, 0, PdnLoadFailure::TooLong, "more than 300 moves"}},  // 151 moves a side
    {"wiegerw-pdn/games/fail/nested_comment.pdn", {1, 0, PdnLoadFailure::NotAMove, "} is not a move"}},
    // Other variants on 8x8 boards, refused by what they are.
    {"negative/wiegerw-pdn/doc-examples/examples-3-checkers-gametype21.pdn",
     {1, 0, PdnLoadFailure::OtherVariant, "GameType 21 (English draughts)"}},
    {"negative/wiegerw-pdn/games-11c652f/succeed/ussr1947.pdn",
     {54, 0, PdnLoadFailure::OtherVariant, "an 8x8 game"}},
    {"negative/wiegerw-pdn/games/fail/mrdrcd07.pdn", {72, 0, PdnLoadFailure::OtherVariant, "an 8x8 game"}},
    {"negative/wiegerw-pdn/games/succeed/OCA_2.0.pdn",
     {43, 0, PdnLoadFailure::OtherVariant, "squares 1 to 32 only"}},
};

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
    const std::vector<int> plies = ply_counts(bytes, found);
    const auto it = kExpected.find(name);
    std::map<std::string, int> reasons;
    int loaded = 0;
    for (int k = 0; k < found; ++k) {
      const PdnGameEntry& e = picker.games()[static_cast<size_t>(k)];
      if (!picker.charger_partie(k)) {
        const std::string why = PdnRefusalText(picker.last_load(), false);
        ++reasons[why.substr(why.find(':') + 1)];
        if (it == kExpected.end()) {
          ADD_FAILURE() << why;
        } else {
          EXPECT_EQ(picker.last_load().failure, it->second.why) << why;
          EXPECT_NE(why.find(it->second.reason), std::string::npos) << why;
        }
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
    for (const auto& [why, n] : reasons) summary += ", " + std::to_string(n) + " x" + why;
    std::printf("[ pdn file ] %-70s found %3d loaded %3d%s\n", name.c_str(), found, loaded, summary.c_str());
    total_found += found;
    total_loaded += loaded;
    if (it != kExpected.end()) {
      EXPECT_EQ(found, it->second.found);
      EXPECT_EQ(loaded, it->second.loaded);
    } else {
      EXPECT_EQ(loaded, found);
    }
  }
  std::printf("[ pdn file ] all files: found %d loaded %d\n", total_found, total_loaded);
}

}  // namespace
}  // namespace altai
