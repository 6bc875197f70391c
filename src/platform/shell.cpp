#include "platform/shell.h"

#include <atomic>
#include <mutex>

#include "platform/shell_hold.h"

namespace kelm {
namespace {
std::atomic<Shell*> current{nullptr};
std::shared_mutex holds;
std::uint64_t shell_generation = 0;  // under `holds`
}  // namespace

Shell* shell() { return current.load(); }

// Waits for the holds on the shell it replaces.
void set_shell(Shell* s) {
  std::unique_lock l(holds);
  current.store(s);
  ++shell_generation;
}

ShellHold::ShellHold() : lock_(holds), shell_(current.load()), generation_(shell_generation) {}

}  // namespace kelm
