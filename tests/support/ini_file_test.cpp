/*
 * Pins down the rules of the ini reader and writer. Byte strings given to from_bytes cover lookups
 * and edits in memory; files in a temporary folder cover loading, saving and failures. A read
 * hands back the caller's default when it finds no usable value. A write changes the object's own
 * lines first and then, for an object built from a path, saves in the same call and returns
 * whether that worked.
 */
#include "support/ini_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../engine/data_folder.h"

namespace altai {
namespace {

using testing_support::TempFolder;

// Binary mode keeps CR LF as stored, so comparisons see the exact line ends. A file that cannot be
// opened gives an empty string.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Blanks, one optional sign, then digits up to the first other character. A sign must touch its
// digits, so "+ 5" has no value, and a number beyond 32 bits is refused instead of clamped:
// 2147483647 passes, 2147483648 does not.
TEST(IniFile, LeadingIntegers) {
  struct Case {
    const char* text;
    // Empty when no integer is expected, which keeps "no number" apart from a real 0.
    std::optional<int32_t> value;
  } cases[] = {
      {"40", 40},       {"  12abc", 12},  {"+7", 7},          {"-3", -3},
      {"0012", 12},     {"abc", {}},      {"", {}},           {"-", {}},
      {"+ 5", {}},      {"2147483647", 2147483647},           {"2147483648", {}},
      {"-2147483648", INT32_MIN},         {"99999999999999999999", {}},
      {"\t5 minutes", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_leading_int(c.text), c.value) << '"' << c.text << '"';
}

// Section and key names match in any case, and the first match wins.
TEST(IniFile, ReadsTheProfileWay) {
  const IniFile ini = IniFile::from_bytes(
      "stray=before any section\r\n"
      "[Config]\r\n"
      "  NB_Coups = 40 \r\n"
      "nb_coups=99\r\n"          // a second line of a key is never read
      "; nb_minutes=7\r\n"       // comment
      "nb_minutes\r\n"           // no '=': matches nothing
      "quoted=\"a b \"\r\n"
      "single='x'\r\n"
      "lonequote=\"abc\r\n"
      "empty=\r\n"
      "eq=a=b\r\n"
      "[config]\r\n"             // a second section of the name is never read
      "pions_3d=0\r\n"
      "[DXP]\n"
      "ip=10.1.1.1\r"
      "Altai=Nom\n");
  EXPECT_EQ(ini.read_int("config", "nb_coups", 50), 40);
  // Neither the commented line nor the one without "=" counts, so the default 3 comes back.
  EXPECT_EQ(ini.read_int("config", "nb_minutes", 3), 3);
  // A matching pair of quotes is removed and the blanks inside it stay; a lone quote remains part
  // of the value.
  EXPECT_EQ(ini.read_string("config", "quoted", ""), "a b ");
  EXPECT_EQ(ini.read_string("config", "single", ""), "x");
  EXPECT_EQ(ini.read_string("config", "lonequote", ""), "\"abc");
  // A key with nothing after "=" is present, so the string read gives "" and not the default. The
  // integer read finds no digits there and does give its default.
  EXPECT_EQ(ini.read_string("config", "empty", "def"), "");
  EXPECT_EQ(ini.read_int("config", "empty", 9), 9);
  EXPECT_EQ(ini.read_string("config", "eq", ""), "a=b");
  EXPECT_EQ(ini.read_int("config", "pions_3d", 1), 1);
  EXPECT_EQ(ini.read_string("config", "stray", "none"), "none");
  // Lines above the first section stay out of reach even when the section name asked for is empty.
  EXPECT_EQ(ini.read_string("", "stray", "none"), "none");
  // A lone CR ends a line too; otherwise the address would run on into "Altai=Nom".
  EXPECT_EQ(ini.read_string("dxp", "ip", ""), "10.1.1.1");
  EXPECT_EQ(ini.read_string("DXP", "altai", ""), "Nom");
  EXPECT_EQ(ini.read_string("PDN", "site", "-"), "-");
}

TEST(IniFile, NonNumbersReadAsTheDefault) {
  const IniFile ini = IniFile::from_bytes("[config]\nnb_coups=beaucoup\nnb_minutes=5 min\n");
  EXPECT_EQ(ini.read_int("config", "nb_coups", 50), 50);
  EXPECT_EQ(ini.read_int("config", "nb_minutes", 3), 5);
}

TEST(IniFile, AWriteChangesOnlyItsKey) {
  const char* original =
      "; settings written by hand\r\n"
      "[config]\r\n"
      "  NB_COUPS = 40   ; forty\r\n"
      "unknown_key=kept\r\n"
      "\r\n"
      "; next section\r\n"
      "[DXP]\r\n"
      "ip=127.0.0.1\r\n";
  IniFile ini = IniFile::from_bytes(original);

  ini.write_int("config", "nb_coups", 60);  // existing key: its line only
  ini.write_int("Config", "nb_minutes", 5);  // new key: after the section's last key
  ini.write_string("PDN", "site", "Paris");  // new section: at the end
  // The edited line keeps the file's spelling of the key but loses its indent, the blanks around
  // "=" and the trailing "; forty". The new key goes above the blank line that ends its section.
  EXPECT_EQ(ini.to_text(),
            "; settings written by hand\r\n"
            "[config]\r\n"
            "  NB_COUPS=60\r\n"
            "unknown_key=kept\r\n"
            "nb_minutes=5\r\n"
            "\r\n"
            "; next section\r\n"
            "[DXP]\r\n"
            "ip=127.0.0.1\r\n"
            "\r\n"
            "[PDN]\r\n"
            "site=Paris\r\n");
  EXPECT_EQ(ini.read_int("config", "nb_coups", 0), 60);
  EXPECT_EQ(ini.read_string("config", "unknown_key", ""), "kept");
}

// CR and LF each become one blank, hence the two blanks after "Open". Left in, they would let
// "[config]" begin a section of its own.
TEST(IniFile, WrittenValuesStayOnTheirLine) {
  IniFile ini;
  ini.write_string("PDN", "evenement", "Open\r\nde Paris\n[config]");
  EXPECT_EQ(ini.lines().size(), 2u);
  EXPECT_EQ(ini.read_string("PDN", "evenement", ""), "Open  de Paris [config]");
  EXPECT_EQ(ini.read_string("config", "x", "none"), "none");
}

// 0xE9 followed by "t" is not valid UTF-8, so the bytes are taken as Windows-1252 and "é" comes
// out as two bytes.
TEST(IniFile, Windows1252FileIsReadAsUtf8) {
  const IniFile ini = IniFile::from_bytes("[PDN]\r\nsite=Cr\xE9teil\r\n");
  EXPECT_EQ(ini.read_string("PDN", "site", ""), "Cr\xC3\xA9teil");
}

TEST(IniFile, FileOnDiskIsWrittenAtOnceAndReadBack) {
  TempFolder dir;
  const std::string path = (dir.path() / "sub" / "altai.ini").string();
  {
    IniFile ini(path);  // missing: empty, the folder is made on the first write
    EXPECT_EQ(ini.read_int("config", "nb_coups", 50), 50);
    ASSERT_TRUE(ini.write_int("config", "nb_coups", 25));
    // Read while ini is still alive: the save has to happen inside write_int, not at destruction.
    EXPECT_EQ(slurp(path), "[config]\r\nnb_coups=25\r\n");
    ASSERT_TRUE(ini.write_int("config", "nb_minutes", 4));
  }
  const IniFile again(path);
  EXPECT_EQ(again.read_int("config", "nb_coups", 0), 25);
  EXPECT_EQ(again.read_int("config", "nb_minutes", 0), 4);
  // Nothing is left beside the file.
  int files = 0;
  // Saving goes through a temporary file that is renamed, so only altai.ini may remain.
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path() / "sub")) ++files;
  EXPECT_EQ(files, 1);
}

TEST(IniFile, FileThatCannotBeReadIsNeverOverwritten) {
  if (geteuid() == 0) {
    // root reads everything: use a folder in place of the file instead.
    TempFolder dir;
    const std::filesystem::path p = dir.path() / "altai.ini";
    std::filesystem::create_directory(p);
    IniFile ini(p.string());
    EXPECT_FALSE(ini.read_error().empty());
    EXPECT_FALSE(ini.write_int("config", "nb_coups", 1));
    EXPECT_TRUE(std::filesystem::is_directory(p));
    return;
  }
  TempFolder dir;
  const std::filesystem::path p = dir.path() / "altai.ini";
  { std::ofstream(p) << "[config]\nnb_coups=7\n"; }
  std::filesystem::permissions(p, std::filesystem::perms::none);
  IniFile ini(p.string());
  EXPECT_FALSE(ini.read_error().empty());
  EXPECT_FALSE(ini.write_int("config", "nb_coups", 1));
  // Access is given back so that slurp can read the file.
  std::filesystem::permissions(p, std::filesystem::perms::owner_all);
  EXPECT_EQ(slurp(p), "[config]\nnb_coups=7\n");
}

TEST(IniFile, FailedSaveKeepsTheOldFile) {
  TempFolder dir;
  // A name of 254 bytes is a valid file name, but the temporary name built
  // from it is too long, so the save fails before the rename, even for root.
  const std::filesystem::path p = dir.path() / (std::string(250, 'a') + ".ini");
  { std::ofstream(p, std::ios::binary) << "[config]\r\nnb_coups=7\r\n"; }
  IniFile ini(p.string());
  std::string error;
  EXPECT_FALSE(ini.write_int("config", "nb_coups", 1));
  // save gives the reason through its argument, where the result of write_int only says that it
  // failed.
  EXPECT_FALSE(ini.save(&error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(slurp(p), "[config]\r\nnb_coups=7\r\n");
  EXPECT_EQ(ini.read_int("config", "nb_coups", 0), 1);  // memory has the new value
}

}  // namespace
}  // namespace altai
