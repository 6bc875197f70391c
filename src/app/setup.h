#pragma once
// The display-free part of the setup step.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/studio.h"
#include "stores/local_stores.h"

namespace kelm {

// Deletes the regular files (following links to decide; a link goes itself) directly inside <cache>/snapshots;
// folders stay. A link in place of the snapshots folder is removed itself, never listed through.
void clear_snapshots(const std::filesystem::path& cache_dir);

// A shared computer's start, before any window exists: the tool and sealed web profiles reset, all personal work
// swept, and a website-data clear that a sign-out left unfinished done now.
void clear_shared_computer(const AppRoots& roots);

// The error-log line for a chosen language whose script no system font draws, naming the script; nothing when a
// font draws it or the language is not one of the studio's.
std::optional<std::string> missing_script_font_line(std::string_view language,
                                                    const std::function<bool(std::string_view)>& language_has_font);

// What comes before the studio window: settings, shared states, the shared-computer sweep, snapshots, the server
// list, the run's environment and the error-log target (with a line when the chosen language's script has no
// system font), `Studio`. Answers the registered Studio.
// `updater` is the application context's updater settings; `restart` ends the program and starts the given one.
// `language_has_font` says whether the system's fonts draw a language's script (not asked when absent).
struct SetupInputs {
  Json updater = Json::object();
  std::function<void(const std::filesystem::path& program)> restart{};
  std::function<bool(std::string_view language)> language_has_font{};
};
std::shared_ptr<Studio> setup_core_state(SetupInputs inputs = {});

}  // namespace kelm
