/*
 * Pins down the translation list, which is shared by the whole process. It is filled from bytes or
 * from a file of "key=replacement" lines, and a lookup returns the replacement, or the text itself
 * when there is none. Lookups are not read-only: an unknown text can be added to the list.
 * TranslateString and LoadLanguageFile work on the same list as the lang functions.
 */
#include "support/language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../engine/data_folder.h"

namespace altai {
namespace {

using testing_support::TempFolder;
using testing_support::WorkingFolder;

// The list outlives a test, so it is emptied on both sides; lines left over or learnt elsewhere
// would upset the size checks.
class Language : public testing::Test {
 protected:
  void SetUp() override { lang::clear(); }
  void TearDown() override { lang::clear(); }
};

TEST_F(Language, LookupsIgnoreCaseAndKeepSpaces) {
  lang::load_bytes(
      "Damier=Board\r\n"
      " partie(s) trouvée(s)= game(s) found\r\n"
      "DÉBUT DE PARTIE=Start of game\r\n"
      "Format=a=b\r\n"
      "Rien=\r\n"
      "no equals sign\r\n");
  struct Case {
    const char* key;
    // Equal to key where no replacement is expected, since a failed lookup returns its argument.
    const char* shown;
  } cases[] = {
      {"Damier", "Board"},
      {"damier", "Board"},
      {"DAMIER", "Board"},
      {" partie(s) trouvée(s)", " game(s) found"},
      {"partie(s) trouvée(s)", "partie(s) trouvée(s)"},  // the leading space is part of the key
      {"Début de partie", "Start of game"},              // accented capitals fold too
      {"Format", "a=b"},                                  // the key ends at the first "="
      {"Rien", "Rien"},                                   // empty replacement
      {"no equals sign", "no equals sign"},
      {"Damier ", "Damier "},
      {"Inconnu", "Inconnu"},
  };
  for (const Case& c : cases) EXPECT_EQ(lang::text(c.key), c.shown) << '"' << c.key << '"';
}

// Whole lines are ordered with case folded, so the order in the file does not matter: "Plateau" is
// loaded first, yet "Board" wins.
TEST_F(Language, SameKeyInTwoCasesTheOneSortingFirstWins) {
  lang::load_bytes("damier=Plateau\nDAMIER=Board\n");
  EXPECT_EQ(TranslateString("Damier"), "Board");  // "damier=board" sorts before "damier=plateau"
  lang::load_bytes("Damier=\ndamier=Board\n");
  EXPECT_EQ(TranslateString("Damier"), "Damier");  // the empty replacement sorts first
}

TEST_F(Language, ListHoldsEachLineOnceAndLearnsMissingKeys) {
  lang::load_bytes("Damier=Board\ndamier=board\nDamier=Board\n");
  // The three lines differ only in case, so they count as one.
  EXPECT_EQ(lang::size(), 1u);
  EXPECT_EQ(lang::text("Inconnu"), "Inconnu");
  EXPECT_EQ(lang::size(), 2u);  // "Inconnu=Inconnu" added
  // The learnt line now answers for the key in any case.
  EXPECT_EQ(lang::text("inconnu"), "Inconnu");
  EXPECT_EQ(lang::size(), 2u);
  EXPECT_EQ(lang::text("Damier"), "Board");
  EXPECT_EQ(lang::size(), 2u);
}

// Learnt as it stands, "a=b" would give the line "a=b=a=b", and a later lookup of "a" would answer
// "b=a=b".
TEST_F(Language, TextsThatCannotBeKeysDoNotChangeOtherLookups) {
  EXPECT_EQ(lang::text("a=b"), "a=b");
  EXPECT_EQ(lang::text("two\nlines"), "two\nlines");
  EXPECT_EQ(lang::text("a"), "a");
  EXPECT_EQ(lang::text("two"), "two");
}

TEST_F(Language, EncodingsAndLineEnds) {
  // The Windows-1252 literal is split after \xE9 because a hex escape takes in all hex digits that
  // follow, and "c" and "e" are hex digits.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-8, CR LF", "Réception=Reception\r\nFin=End\r\n"},
      {"UTF-8 with BOM, LF", "\xEF\xBB\xBFRéception=Reception\nFin=End"},
      {"Windows-1252, CR", "R\xE9" "ception=Reception\rFin=End\r"},
  };
  for (const Case& c : cases) {
    lang::load_bytes(c.bytes);
    EXPECT_EQ(lang::text("Réception"), "Reception") << c.name;
    EXPECT_EQ(lang::text("Fin"), "End") << c.name;
  }
  lang::load_bytes("Coup=Mo\x9D\x80\n");  // 1252 bytes kept as characters
  // 0x9D has no character in Windows-1252 and becomes U+009D; 0x80 is the euro sign, three bytes
  // in UTF-8.
  EXPECT_EQ(lang::text("Coup"), "Mo\xC2\x9D\xE2\x82\xAC");
}

TEST_F(Language, FileByBareNameFromTheWorkingFolder) {
  TempFolder dir;
  WorkingFolder in(dir.path());
  // No file: every text stays French.
  EXPECT_TRUE(LoadLanguageFile("langue.txt"));
  EXPECT_EQ(lang::size(), 0u);
  EXPECT_EQ(TranslateString("Fin de la partie"), "Fin de la partie");

  { std::ofstream(dir.path() / "langue.txt", std::ios::binary) << "Fin de la partie=Game over\r\n"; }
  EXPECT_TRUE(LoadLanguageFile("langue.txt"));
  EXPECT_EQ(TranslateString("Fin de la partie"), "Game over");
}

TEST_F(Language, ReadFailureKeepsTheListAndSaysWhy) {
  lang::load_bytes("Damier=Board\n");
  TempFolder dir;
  WorkingFolder in(dir.path());
  std::filesystem::create_directory(dir.path() / "langue.txt");  // opens, but cannot be read
  std::string error;
  EXPECT_FALSE(lang::load("langue.txt", &error));
  EXPECT_NE(error.find("langue.txt"), std::string::npos) << error;
  // The failed load must leave the earlier list in place, so the old translation still answers.
  EXPECT_EQ(lang::text("Damier"), "Board");
}

}  // namespace
}  // namespace altai
