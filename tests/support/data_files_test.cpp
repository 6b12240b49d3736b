// Where data files are looked for: the working folder, the program's folder,
// then the installed data folder beside the program; what is said of the
// missing ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../engine/data_folder.h"
#include "support/data_files.h"
#include "support/program_folder.h"

namespace altai {
namespace {

namespace fs = std::filesystem;

TEST(DataFiles, FoldersInOrderAndTheFirstThatHoldsAFileWins) {
  testing_support::TempFolder work;
  const testing_support::WorkingFolder in(work.path());
  const std::string working = fs::canonical(work.path()).string();
  const std::string program = fs::canonical(executable_folder()).string();
  const std::vector<std::string> folders = data_folders();
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0], working);
  EXPECT_EQ(folders[1], program);
  EXPECT_EQ(folders[2], fs::weakly_canonical(fs::path(program) / ".." / "share" / "altai").string());
  EXPECT_EQ(folders[2], installed_data_folder());

  // Nowhere: no file, and the note names it with every folder.
  const std::string name = "altai_data_test.bin";
  EXPECT_EQ(find_data_file(name), "");
  EXPECT_EQ(open_data_file(name), nullptr);
  EXPECT_EQ(missing_data_files({name}), std::vector<std::string>{name});
  EXPECT_EQ(missing_files_note({name, "b.fin"}, "looked for in"),
            name + ", b.fin (looked for in " + folders[0] + ", " + folders[1] + ", " + folders[2] +
                ")");
  EXPECT_EQ(missing_files_note({}, "looked for in"), "");

  // In the working folder.
  work.write(name, {1, 2, 3});
  EXPECT_EQ(find_data_file(name), name);
  FilePtr f = open_data_file(name);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f.get()), 1);
  EXPECT_TRUE(missing_data_files({name}).empty());

  // A name with a folder part is taken as given.
  EXPECT_EQ(find_data_file((work.path() / name).string()), (work.path() / name).string());
  EXPECT_EQ(find_data_file("sub/" + name), "");
}

}  // namespace
}  // namespace altai
