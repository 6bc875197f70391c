#pragma once
// The display-free part of the setup step.
#include <filesystem>
#include <memory>

#include "core/studio.h"

namespace kelm {

// Deletes the regular files (following links to decide) directly inside <cache>/snapshots; folders stay.
void clear_snapshots(const std::filesystem::path& cache_dir);

// What comes before the studio window: settings, shared states, the shared-computer sweep, snapshots, the server
// list, the run's environment and the error-log target, `Studio`. Answers the registered Studio.
std::shared_ptr<Studio> setup_core_state();

}  // namespace kelm
