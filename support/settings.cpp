/*
 * Turns the ini file into a Settings or PdnSettings value and writes small groups of keys back.
 * Each read or write builds its own IniFile from the path it is given, so the only state shared
 * between calls is the path override, which settings_path consults when a caller leaves the path
 * out. Reading repairs several out-of-range values; writing stores numbers as given, so a bad one
 * is corrected only at the next read.
 */
#include "support/settings.h"

#include "support/ini_file.h"
#include "support/program_folder.h"

namespace altai {

namespace {

// A static inside a function is built on first use, so the override can be set or asked for even
// while other files' globals are still being initialised. An empty string means no override.
std::string& path_override() {
  static std::string path;
  return path;
}

// Only the low byte survives: 256 reads as 0, which is off, and -1 reads as 255, which is on.
uint8_t read_switch(const IniFile& ini, const char* key, uint8_t def) {
  return static_cast<uint8_t>(ini.read_int(kSectionConfig, key, def) & 0xFF);
}

}  // namespace

std::string settings_path() {
  if (!path_override().empty()) return path_override();
  return program_folder() + "/altai.ini";
}

void set_settings_path(std::string path) { path_override() = std::move(path); }

std::string cut_utf8(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  // text[n] is the first byte to be dropped, in range because of the size check above. While it is
  // a continuation byte the cut would split a character, so n moves back to that character's lead
  // byte. For "aé" (3 bytes) and a limit of 2, text[2] is a continuation byte, n becomes 1 and "a"
  // is returned.
  size_t n = max_bytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text.substr(0, n));
}

Settings read_settings(const std::string& path) {
  const IniFile ini(path);
  Settings s;
  const char* c = kSectionConfig;
  // The field's own initial value is passed as the fallback, so the defaults live in the Settings
  // struct alone.
  s.nb_coups = ini.read_int(c, "nb_coups", s.nb_coups);
  // The engine's time allocation divides by half the number of moves.
  if (s.nb_coups < kMinMoves) s.nb_coups = kMinMoves;
  s.nb_minutes = ini.read_int(c, "nb_minutes", s.nb_minutes);
  s.pions_3d = ini.read_int(c, "pions_3d", s.pions_3d);
  s.refl_tps_adv = read_switch(ini, "refl_tps_adv", s.refl_tps_adv);
  s.continuer_refl_tps_adv = read_switch(ini, "continuer_refl_tps_adv", s.continuer_refl_tps_adv);
  s.systeme_Fischer = read_switch(ini, "systeme_Fischer", s.systeme_Fischer);
  s.secondes_Fischer = ini.read_int(c, "secondes_Fischer", s.secondes_Fischer);
  s.bib_finales = read_switch(ini, "bib_finales", s.bib_finales);
  s.bib_ouvertures = read_switch(ini, "bib_ouvertures", s.bib_ouvertures);
  s.aff_num_cases = read_switch(ini, "aff_num_cases", s.aff_num_cases);
  s.montrer_coup = read_switch(ini, "montrer_coup", s.montrer_coup);
  s.delai_avance_rapide = ini.read_int(c, "delai_avance_rapide", s.delai_avance_rapide);

  s.dxp_name = cut_utf8(ini.read_string(kSectionDxp, "Altai", s.dxp_name), kDxpNameMax);
  s.nb_parties = ini.read_int(kSectionDxp, "nb_parties", s.nb_parties);
  s.ip = cut_utf8(ini.read_string(kSectionDxp, "ip", s.ip), kHostMax);
  s.port_com = ini.read_int(kSectionDxp, "port_com", s.port_com);

  s.fichier_tests = ini.read_string(kSectionTests, "fichier_tests", s.fichier_tests);
  s.moteur = ini.read_string(kSectionConfig, "moteur", s.moteur);
  // The comparison is exact: "Fort" with a capital also becomes "standard".
  if (s.moteur != "fort") s.moteur = "standard";
  s.threads = ini.read_int(kSectionConfig, "threads", s.threads);
  // Out of range means the default, not the nearest bound: 100 threads gives 1, and below, a hash
  // of 5000 gives 64.
  if (s.threads < 1 || s.threads > kMaxThreads) s.threads = 1;
  s.hash = ini.read_int(kSectionConfig, "hash", s.hash);
  if (s.hash < kMinHashMib || s.hash > kMaxHashMib) s.hash = kDefaultHashMib;
  return s;
}

bool write_time_control(int32_t nb_coups, int32_t nb_minutes, uint8_t systeme_Fischer,
                        int32_t secondes_Fischer, const std::string& path) {
  IniFile ini(path);
  // The &= does not short-circuit, so a failed write does not stop the later ones; ok stays true
  // only if all four succeed.
  bool ok = ini.write_int(kSectionConfig, "nb_coups", nb_coups);
  ok &= ini.write_int(kSectionConfig, "nb_minutes", nb_minutes);
  ok &= ini.write_int(kSectionConfig, "systeme_Fischer", systeme_Fischer);
  ok &= ini.write_int(kSectionConfig, "secondes_Fischer", secondes_Fischer);
  return ok;
}

bool write_engine_options(bool refl_tps_adv, bool bib_finales, bool bib_ouvertures,
                          const std::string& path) {
  IniFile ini(path);
  bool ok = ini.write_int(kSectionConfig, "refl_tps_adv", refl_tps_adv ? 1 : 0);
  ok &= ini.write_int(kSectionConfig, "bib_finales", bib_finales ? 1 : 0);
  ok &= ini.write_int(kSectionConfig, "bib_ouvertures", bib_ouvertures ? 1 : 0);
  return ok;
}

bool write_engine_profile(std::string_view name, const std::string& path) {
  IniFile ini(path);
  return ini.write_string(kSectionConfig, "moteur", name);
}

bool write_engine_threads(int32_t threads, const std::string& path) {
  IniFile ini(path);
  return ini.write_int(kSectionConfig, "threads", threads);
}

bool write_square_numbers(bool on, const std::string& path) {
  IniFile ini(path);
  return ini.write_int(kSectionConfig, "aff_num_cases", on ? 1 : 0);
}

bool write_pieces_3d(bool on, const std::string& path) {
  IniFile ini(path);
  return ini.write_int(kSectionConfig, "pions_3d", on ? 1 : 0);
}

bool write_setup_position(std::string_view position, const std::string& path) {
  IniFile ini(path);
  return ini.write_string(kSectionEtude, "position", position);
}

PdnSettings read_pdn_settings(const std::string& path) {
  const IniFile ini(path);
  PdnSettings p;
  p.dernier_fichier = ini.read_string(kSectionPdn, "dernier_fichier", "");
  p.evenement = ini.read_string(kSectionPdn, "evenement", "");
  p.site = ini.read_string(kSectionPdn, "site", "");
  return p;
}

bool write_pdn_settings(std::string_view evenement, std::string_view date, std::string_view site,
                        std::string_view dernier_fichier, const std::string& path) {
  IniFile ini(path);
  bool ok = ini.write_string(kSectionPdn, "evenement", evenement);
  ok &= ini.write_string(kSectionPdn, "date", date);
  ok &= ini.write_string(kSectionPdn, "site", site);
  ok &= ini.write_string(kSectionPdn, "dernier_fichier", dernier_fichier);
  return ok;
}

}  // namespace altai
