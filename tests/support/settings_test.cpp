/*
 * Pins down how the ini file becomes a Settings value and how the write functions change it.
 * read_settings fills in every field checked here, using a default where the file is missing or a
 * value is unusable, and it applies the limits itself, so a file edited by hand may hold numbers
 * out of range. Each write function touches its own keys and leaves the other lines in place. Most
 * tests pass a path inside a temporary folder; PathOverride covers the calls that leave it out.
 */
#include "support/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../engine/data_folder.h"
#include "support/ini_file.h"

namespace altai {
namespace {

using testing_support::TempFolder;

// Returns the raw bytes, since the tests of the writers compare CR LF line ends as well as the
// text.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// These values matter beyond the first start: a file holds only the keys once written to it, and
// the others go on reading as the defaults listed here.
TEST(Settings, NoFileGivesTheDefaults) {
  TempFolder dir;
  const Settings s = read_settings((dir.path() / "altai.ini").string());
  EXPECT_EQ(s.nb_coups, 50);
  EXPECT_EQ(s.nb_minutes, 3);
  EXPECT_EQ(s.pions_3d, 1);
  EXPECT_EQ(s.refl_tps_adv, 1);
  EXPECT_EQ(s.continuer_refl_tps_adv, 0);
  EXPECT_EQ(s.systeme_Fischer, 0);
  EXPECT_EQ(s.secondes_Fischer, 0);
  EXPECT_EQ(s.bib_finales, 1);
  EXPECT_EQ(s.bib_ouvertures, 1);
  EXPECT_EQ(s.aff_num_cases, 1);
  EXPECT_EQ(s.montrer_coup, 0);
  EXPECT_EQ(s.delai_avance_rapide, 0);
  // Stored under the key "Altai" of [DXP], not under a key named after the field.
  EXPECT_EQ(s.dxp_name, "Altai");
  EXPECT_EQ(s.nb_parties, 1);
  EXPECT_EQ(s.ip, "127.0.0.1");
  EXPECT_EQ(s.port_com, 1);
  EXPECT_EQ(s.fichier_tests, "*");
  EXPECT_EQ(s.moteur, "standard");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "altai.ini"));  // reading creates nothing
}

TEST(Settings, HandWrittenValues) {
  TempFolder dir;
  const auto path = dir.path() / "altai.ini";
  {
    // The stream is a temporary that closes at the end of the statement, so the whole text is on
    // disk before read_settings opens the file.
    std::ofstream(path, std::ios::binary)
        << "[config]\nnb_coups=quarante\nnb_minutes=10\naff_num_cases=2\n"
           "refl_tps_adv=256\nbib_ouvertures=0\nmontrer_coup=1\ndelai_avance_rapide=400\n"
           "pions_3d=0\n"
           "[DXP]\nAltai=" + std::string(40, 'N') + "\nip=192.0.2.7\nnb_parties=4\nport_com=2\n"
           "[TESTS]\nfichier_tests=/tmp/positions.txt\n";
  }
  const Settings s = read_settings(path.string());
  EXPECT_EQ(s.nb_coups, 50);        // not a number: the default
  EXPECT_EQ(s.nb_minutes, 10);
  EXPECT_EQ(s.aff_num_cases, 2);    // numbers drawn, menu unticked: the window's rule
  // 256 is 0x100, whose low byte is 0, so a value that is not zero still reads as off.
  EXPECT_EQ(s.refl_tps_adv, 0);     // a switch is the low byte
  EXPECT_EQ(s.bib_ouvertures, 0);
  EXPECT_EQ(s.montrer_coup, 1);
  EXPECT_EQ(s.delai_avance_rapide, 400);
  EXPECT_EQ(s.pions_3d, 0);
  // Forty letters are written and the first 32 come back.
  EXPECT_EQ(s.dxp_name, std::string(32, 'N'));  // cut to the room in a DXP record
  EXPECT_EQ(s.ip, "192.0.2.7");
  EXPECT_EQ(s.nb_parties, 4);
  EXPECT_EQ(s.port_com, 2);
  EXPECT_EQ(s.fichier_tests, "/tmp/positions.txt");
}

TEST(Settings, EngineProfileKey) {
  TempFolder dir;
  const std::string path = (dir.path() / "altai.ini").string();
  // The file does not exist yet; the first write creates it.
  EXPECT_TRUE(write_engine_profile("fort", path));
  EXPECT_EQ(read_settings(path).moteur, "fort");
  EXPECT_TRUE(write_engine_profile("standard", path));
  EXPECT_EQ(read_settings(path).moteur, "standard");
  std::ofstream(path, std::ios::binary | std::ios::app) << "[config]\nmoteur=turbo\n";
  EXPECT_EQ(read_settings(path).moteur, "standard");  // an unknown profile: the standard one
}

// The range is 1 to 64. A value outside it is not moved to the nearest limit: 65 gives 1, not 64.
// Text without a number gives 1 as well.
TEST(Settings, ThreadsOutsideTheirRangeReadAsOne) {
  TempFolder dir;
  const auto path = dir.path() / "altai.ini";
  EXPECT_EQ(read_settings(path.string()).threads, 1);
  EXPECT_TRUE(write_engine_threads(8, path.string()));
  EXPECT_EQ(read_settings(path.string()).threads, 8);
  const std::pair<const char*, int> cases[] = {{"0", 1}, {"1", 1}, {"64", 64}, {"65", 1},
                                               {"-3", 1}, {"huit", 1}};
  // Opening without the append flag empties the file, so each case is read from a single [config]
  // section holding a single key.
  for (const auto& [text, threads] : cases) {
    { std::ofstream(path, std::ios::binary) << "[config]\nthreads=" << text << "\n"; }
    EXPECT_EQ(read_settings(path.string()).threads, threads) << text;
  }
}

// The range is 16 to 4096, both ends included. Values outside it fall back to the default instead
// of the nearest limit, so 15 is not raised to 16.
TEST(Settings, HashOutsideItsRangeReadsAsTheDefault) {
  TempFolder dir;
  const auto path = dir.path() / "altai.ini";
  EXPECT_EQ(read_settings(path.string()).hash, kDefaultHashMib);
  // Kept as written: the engine rounds down to a power of two.
  const std::pair<const char*, int> cases[] = {{"15", kDefaultHashMib}, {"16", 16},
                                               {"300", 300},            {"4096", 4096},
                                               {"4097", kDefaultHashMib}, {"-64", kDefaultHashMib},
                                               {"much", kDefaultHashMib}};
  for (const auto& [text, hash] : cases) {
    { std::ofstream(path, std::ios::binary) << "[config]\nhash=" << text << "\n"; }
    EXPECT_EQ(read_settings(path.string()).hash, hash) << text;
  }
}

// Here a low number is raised to the limit, unlike threads and hash: -5 gives 2. Only text that is
// not a number gives the default of 50.
TEST(Settings, TooFewMovesReadAsTwo) {
  TempFolder dir;
  const auto path = dir.path() / "altai.ini";
  const std::pair<const char*, int> cases[] = {{"0", 2}, {"1", 2}, {"-5", 2}, {"2", 2}, {"3", 3}};
  for (const auto& [text, moves] : cases) {
    { std::ofstream(path, std::ios::binary) << "[config]\nnb_coups=" << text << "\n"; }
    EXPECT_EQ(read_settings(path.string()).nb_coups, moves) << text;
  }
}

// The order of the calls decides the order of the lines, because each new key goes after the last
// one of its section and each new section goes at the end. Changing the calls means changing the
// expected text.
TEST(Settings, WritersWriteTheirKeysInOrderAndKeepTheRest) {
  TempFolder dir;
  const std::string path = (dir.path() / "altai.ini").string();
  { std::ofstream(path, std::ios::binary) << "; mine\n[config]\nmontrer_coup=1\n"; }
  ASSERT_TRUE(write_time_control(40, 5, 1, 3, path));
  ASSERT_TRUE(write_engine_options(false, true, true, path));
  ASSERT_TRUE(write_square_numbers(false, path));
  ASSERT_TRUE(write_pieces_3d(true, path));
  // Twenty 3s, ten 0s and twenty 1s: fifty characters, stored unchanged as the value of position.
  ASSERT_TRUE(write_setup_position(std::string(20, '3') + std::string(10, '0') + std::string(20, '1'), path));
  ASSERT_TRUE(write_pdn_settings("Open", "2024.05.01", "Lille", "/tmp/p.pdn", path));
  // The file began with bare LF line ends, and saving turns them all into CR LF, those of the
  // untouched lines included. The comment and montrer_coup stay where they were, ahead of the
  // added keys.
  EXPECT_EQ(slurp(path),
            "; mine\r\n[config]\r\nmontrer_coup=1\r\n"
            "nb_coups=40\r\nnb_minutes=5\r\nsysteme_Fischer=1\r\nsecondes_Fischer=3\r\n"
            "refl_tps_adv=0\r\nbib_finales=1\r\nbib_ouvertures=1\r\n"
            "aff_num_cases=0\r\npions_3d=1\r\n"
            "\r\n[etude]\r\nposition=33333333333333333333000000000011111111111111111111\r\n"
            "\r\n[PDN]\r\nevenement=Open\r\ndate=2024.05.01\r\nsite=Lille\r\n"
            "dernier_fichier=/tmp/p.pdn\r\n");

  const Settings s = read_settings(path);
  EXPECT_EQ(s.nb_coups, 40);
  EXPECT_EQ(s.nb_minutes, 5);
  EXPECT_EQ(s.systeme_Fischer, 1);
  EXPECT_EQ(s.secondes_Fischer, 3);
  EXPECT_EQ(s.refl_tps_adv, 0);
  EXPECT_EQ(s.aff_num_cases, 0);
  EXPECT_EQ(s.montrer_coup, 1);
  // The [PDN] keys have a struct and a reader of their own, apart from Settings.
  const PdnSettings p = read_pdn_settings(path);
  EXPECT_EQ(p.evenement, "Open");
  EXPECT_EQ(p.site, "Lille");
  EXPECT_EQ(p.dernier_fichier, "/tmp/p.pdn");
}

TEST(Settings, TogglingTwiceWritesTwiceAndRestores) {
  TempFolder dir;
  const std::string path = (dir.path() / "altai.ini").string();
  ASSERT_TRUE(write_pieces_3d(false, path));
  EXPECT_EQ(read_settings(path).pions_3d, 0);
  ASSERT_TRUE(write_pieces_3d(true, path));
  EXPECT_EQ(read_settings(path).pions_3d, 1);
  // The second write replaces the line instead of adding another. The key also stays in the file
  // when its value equals the default.
  EXPECT_EQ(slurp(path), "[config]\r\npions_3d=1\r\n");
}

TEST(Settings, PathOverride) {
  TempFolder dir;
  const std::string path = (dir.path() / "other.ini").string();
  // The override is state of the whole process: from here on, calls without a path use this file.
  set_settings_path(path);
  EXPECT_EQ(settings_path(), path);
  ASSERT_TRUE(write_square_numbers(true));
  EXPECT_EQ(read_settings().aff_num_cases, 1);
  // The override has to be dropped before the test ends, or later calls without a path would still
  // go to this test's folder.
  set_settings_path("");
  EXPECT_NE(settings_path(), path);
  EXPECT_EQ(std::filesystem::path(settings_path()).filename(), "altai.ini");
}

// The limit counts bytes, not characters. "ab" and "é" take 1 + 1 + 2 = 4 bytes, so a limit of 3
// would split the last character, and it is left out whole.
TEST(Settings, CutKeepsWholeCharacters) {
  EXPECT_EQ(cut_utf8("abc", 5), "abc");
  EXPECT_EQ(cut_utf8("abcdef", 3), "abc");
  EXPECT_EQ(cut_utf8("ab\xC3\xA9", 3), "ab");  // "é" does not fit whole
  EXPECT_EQ(cut_utf8("ab\xC3\xA9", 4), "ab\xC3\xA9");
}

}  // namespace
}  // namespace altai
