// Fuzz entry point: the settings-file reader and writer, and the language
// file, on any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/ini_file.h"
#include "support/language.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

const std::pair<const char*, const char*> kProbes[] = {
    {"config", "nb_coups"}, {"config", "nb_minutes"}, {"CONFIG", "pions_3d"},
    {"DXP", "ip"},          {"DXP", "Altai"},         {"PDN", "site"},
    {"", ""},               {"a", "a"},               {"config", ""},
};

void fuzz_ini(std::string_view bytes) {
  altai::IniFile ini = altai::IniFile::from_bytes(bytes);
  altai::parse_leading_int(bytes);

  // What the writer makes of the text reads back line for line.
  const std::string text = ini.to_text();
  require(altai::IniFile::from_bytes(text).lines() == ini.lines());

  std::vector<std::string> before;
  for (const auto& [section, key] : kProbes) {
    before.push_back(ini.read_string(section, key, "\x01missing"));
    ini.read_int(section, key, -1);
  }
  // A write changes its own key only.
  const size_t lines = ini.lines().size();
  ini.write_string("config", "nb_coups", "42");
  require(ini.read_int("config", "nb_coups", 0) == 42);
  require(ini.lines().size() >= lines && ini.lines().size() <= lines + 3);
  for (size_t i = 0; i < std::size(kProbes); ++i) {
    const auto& [section, key] = kProbes[i];
    if (std::string_view(key) == "nb_coups") continue;
    require(ini.read_string(section, key, "\x01missing") == before[i]);
  }
  // And a value holding line ends stays one line.
  const size_t now = ini.lines().size();
  ini.write_string("config", "nb_coups", bytes.substr(0, 64));
  require(ini.lines().size() == now);
}

void fuzz_language(std::string_view bytes) {
  altai::lang::load_bytes(bytes);
  const size_t n = altai::lang::size();
  // Look up every prefix of every line up to its first "=".
  size_t start = 0;
  for (size_t i = 0; i <= bytes.size() && i < 4096; ++i) {
    if (i == bytes.size() || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '=') {
      altai::lang::text(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  require(altai::lang::size() >= n);
  altai::lang::clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz_ini(bytes);
  fuzz_language(bytes);
  return 0;
}
