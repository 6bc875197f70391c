#pragma once
// The display-free part of the setup step.
#include <filesystem>
#include <functional>
#include <memory>

#include "core/studio.h"
#include "stores/local_stores.h"

namespace kelm {

// Deletes the regular files (following links to decide) directly inside <cache>/snapshots; folders stay.
void clear_snapshots(const std::filesystem::path& cache_dir);

// A shared computer's start, before any window exists: the tool and sealed web profiles reset, all personal work
// swept, and a website-data clear that a sign-out left unfinished done now.
void clear_shared_computer(const AppRoots& roots);

// What comes before the studio window: settings, shared states, the shared-computer sweep, snapshots, the server
// list, the run's environment and the error-log target, `Studio`. Answers the registered Studio.
// `updater` is the application context's updater settings; `restart` ends the program and starts the given one.
struct SetupInputs {
  Json updater = Json::object();
  std::function<void(const std::filesystem::path& program)> restart;
};
std::shared_ptr<Studio> setup_core_state(SetupInputs inputs = {});

}  // namespace kelm
