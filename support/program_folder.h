// The program's own folder: where "altai.ini" and the "DXP" folder live.
#pragma once

#include <string>

namespace altai {

// The folder of the running executable when the user may write there;
// otherwise $XDG_CONFIG_HOME/altai, or ~/.config/altai without that
// variable (created when missing). No trailing slash.
std::string program_folder();

// The folder of the running executable ("." when it cannot be found).
std::string executable_folder();

}  // namespace altai
