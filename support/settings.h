// The settings file "altai.ini" in the program's folder. The main window
// reads the "config", "DXP" and "TESTS" keys once when it is created; each
// command that changes a value writes its keys at once. There is no cache:
// every call below opens the file, reads or writes its keys in the order
// given, and closes it. A missing file, key or value gives the default;
// a failed write is reported by the result only (callers ignore it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace altai {

// program_folder() + "/altai.ini", unless set_settings_path chose another.
std::string settings_path();
// Points every later access at path (tests, a second copy of the program);
// an empty path restores the default.
void set_settings_path(std::string path);

// Section names.
inline constexpr const char* kSectionConfig = "config";
inline constexpr const char* kSectionDxp = "DXP";
inline constexpr const char* kSectionTests = "TESTS";
inline constexpr const char* kSectionEtude = "etude";
inline constexpr const char* kSectionPdn = "PDN";

// The fewest moves a time control may have; a smaller "nb_coups" reads as it.
inline constexpr int32_t kMinMoves = 2;

// The most threads the engine's search may use.
inline constexpr int32_t kMaxThreads = 64;

// The fort profile's transposition table, MiB: the bounds of "hash" and its
// default, the standard profile's size (larger tables won nothing in matches,
// and a computer move of the game flow clears the whole table first).
inline constexpr int32_t kMinHashMib = 16;
inline constexpr int32_t kMaxHashMib = 4096;
inline constexpr int32_t kDefaultHashMib = 64;

// Room for the DXP name in the DXP records and for the host address.
inline constexpr size_t kDxpNameMax = 32;
inline constexpr size_t kHostMax = 199;

// Every key read at start, with its default. Switches hold the low byte of
// the stored integer (non-zero means on).
struct Settings {
  // [config]
  int32_t nb_coups = 50;
  int32_t nb_minutes = 3;
  int32_t pions_3d = 1;                // 3-D men when non-zero
  uint8_t refl_tps_adv = 1;            // pondering
  uint8_t continuer_refl_tps_adv = 0;  // search on after a pondering hit
  uint8_t systeme_Fischer = 0;
  int32_t secondes_Fischer = 0;
  uint8_t bib_finales = 1;             // shown in the engine dialog only
  uint8_t bib_ouvertures = 1;          // opening book
  uint8_t aff_num_cases = 1;           // square numbers; the menu is ticked only for exactly 1
  uint8_t montrer_coup = 0;            // mark the last move's squares
  int32_t delai_avance_rapide = 0;     // replay pause: half this many milliseconds
  // [DXP]
  std::string dxp_name = "Altai";      // key "Altai"; at most kDxpNameMax bytes
  int32_t nb_parties = 1;
  std::string ip = "127.0.0.1";        // at most kHostMax bytes
  int32_t port_com = 1;
  // [TESTS]
  std::string fichier_tests = "*";
  // [config] "moteur": the engine profile, "standard" or "fort"; any other
  // text reads as "standard".
  std::string moteur = "standard";
  // [config] "threads": threads of the "fort" profile's search, 1..64; any
  // other value reads as 1.
  int32_t threads = 1;
  // [config] "hash": MiB of the "fort" profile's transposition table,
  // kMinHashMib..kMaxHashMib (the engine rounds it down to a power of two);
  // any other value reads as kDefaultHashMib.
  int32_t hash = kDefaultHashMib;
};

// Reads, in this order, "nb_coups", "nb_minutes", "pions_3d", "refl_tps_adv",
// "continuer_refl_tps_adv", "systeme_Fischer", "secondes_Fischer",
// "bib_finales", "bib_ouvertures", "aff_num_cases", "montrer_coup",
// "delai_avance_rapide" of "config", then "Altai", "nb_parties", "ip",
// "port_com" of "DXP", then "fichier_tests" of "TESTS". A DXP name or host
// too long for where it goes is cut (on a character boundary); a number of
// moves below kMinMoves reads as kMinMoves.
Settings read_settings(const std::string& path = settings_path());

// "Niveau de jeu" confirmed: "nb_coups", "nb_minutes", "systeme_Fischer",
// "secondes_Fischer" of "config".
bool write_time_control(int32_t nb_coups, int32_t nb_minutes, uint8_t systeme_Fischer,
                        int32_t secondes_Fischer, const std::string& path = settings_path());
// Engine dialog confirmed: "refl_tps_adv", "bib_finales", "bib_ouvertures",
// each written 0 or 1.
bool write_engine_options(bool refl_tps_adv, bool bib_finales, bool bib_ouvertures,
                          const std::string& path = settings_path());
// Engine profile chosen in the engine dialog: "moteur" of "config".
bool write_engine_profile(std::string_view name, const std::string& path = settings_path());
// Threads chosen in the engine dialog: "threads" of "config".
bool write_engine_threads(int32_t threads, const std::string& path = settings_path());
// "&Afficher la notation" toggled: "aff_num_cases" as 0 or 1.
bool write_square_numbers(bool on, const std::string& path = settings_path());
// "pions 3d" toggled: "pions_3d" as 0 or 1.
bool write_pieces_3d(bool on, const std::string& path = settings_path());
// Set-up confirmed: "position" of "etude", the piece code (0 to 4) of each
// square 1 to 50 as one digit.
bool write_setup_position(std::string_view position, const std::string& path = settings_path());

// The "PDN" keys, read each time a PDN save starts.
struct PdnSettings {
  std::string dernier_fichier;  // initial file name of the save dialog
  std::string evenement;
  std::string site;
};
PdnSettings read_pdn_settings(const std::string& path = settings_path());
// A PDN save confirmed: "evenement", "date", "site", "dernier_fichier".
bool write_pdn_settings(std::string_view evenement, std::string_view date, std::string_view site,
                        std::string_view dernier_fichier,
                        const std::string& path = settings_path());

// text cut to at most max_bytes bytes without splitting a UTF-8 character.
std::string cut_utf8(std::string_view text, size_t max_bytes);

}  // namespace altai
