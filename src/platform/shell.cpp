#include "platform/shell.h"

#include <atomic>

namespace kelm {
namespace {
std::atomic<Shell*> current{nullptr};
}
Shell* shell() { return current.load(); }
void set_shell(Shell* s) { current.store(s); }
}  // namespace kelm
