/*
 * Turns a bare file name into a path by trying a short ordered list of folders. Opening a file and
 * reporting missing ones both rest on that same search, so they agree on what counts as found.
 * Folders are normalised to plain text first, which lets repeats be dropped by comparing strings.
 */
#include "support/data_files.h"

#include <filesystem>
#include <system_error>

#include "support/program_folder.h"

// The data folder relative to the programs' folder in an installation.
#ifndef ALTAI_DATA_FROM_PROGRAM
#define ALTAI_DATA_FROM_PROGRAM "../share/altai"
#endif

namespace altai {

namespace fs = std::filesystem;

namespace {

std::string folder_text(const fs::path& p) {
  std::error_code ec;
  // Resolves links and ".." while allowing a tail that does not exist; on an error the path is
  // tidied as text only. With the default setting, a program in /opt/x/bin gives
  // /opt/x/share/altai.
  fs::path folder = fs::weakly_canonical(p, ec);
  if (ec) folder = p.lexically_normal();
  std::string text = folder.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::string installed_data_folder() {
  return folder_text(fs::path(executable_folder()) / ALTAI_DATA_FROM_PROGRAM);
}

std::vector<std::string> data_folders() {
  std::vector<std::string> folders;
  auto add = [&](const std::string& text) {
    for (const std::string& f : folders)
      if (f == text) return;
    folders.push_back(text);
  };
  std::error_code ec;
  const fs::path working = fs::current_path(ec);
  add(folder_text(ec ? fs::path(".") : working));
  add(folder_text(executable_folder()));
  add(installed_data_folder());
  return folders;
}

std::string find_data_file(const std::string& name) {
  std::error_code ec;
  if (name.empty()) return {};
  // A name with a slash is never looked up in the other folders.
  if (name.find('/') != std::string::npos) return fs::is_regular_file(name, ec) ? name : "";
  // The working folder by the bare name itself, as the file is opened.
  if (fs::is_regular_file(name, ec)) return name;
  for (const std::string& folder : data_folders()) {
    const fs::path p = fs::path(folder) / name;
    // With ec passed, a path that cannot be examined counts as not found instead of throwing.
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

FilePtr open_data_file(const std::string& name) {
  const std::string path = find_data_file(name);
  if (path.empty()) return nullptr;
  // The result is also null when the file was found but fopen fails.
  return FilePtr(std::fopen(path.c_str(), "rb"));
}

std::vector<std::string> missing_data_files(const std::vector<std::string>& names) {
  std::vector<std::string> missing;
  for (const std::string& n : names)
    if (find_data_file(n).empty()) missing.push_back(n);
  return missing;
}

std::string missing_files_note(const std::vector<std::string>& missing,
                               const std::string& looked_in) {
  if (missing.empty()) return {};
  std::string text;
  for (const std::string& n : missing) text += (text.empty() ? "" : ", ") + n;
  std::string folders;
  for (const std::string& f : data_folders()) folders += (folders.empty() ? "" : ", ") + f;
  return text + " (" + looked_in + " " + folders + ")";
}

}  // namespace altai
