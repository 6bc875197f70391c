#pragma once
// The process's shell held for work on another thread that may outlive the shell's owner: while a hold lives,
// set_shell does not return, so the owner deletes its shell only after every hold on it has gone. Hold it only for
// calls that do not wait on the main loop (the owner lets go from there), and never across a suspension.
#include <cstdint>
#include <shared_mutex>

#include "platform/shell.h"

namespace kelm {

class ShellHold {
 public:
  ShellHold();
  Shell* get() const { return shell_; }
  Shell* operator->() const { return shell_; }
  Shell& operator*() const { return *shell_; }
  explicit operator bool() const { return shell_ != nullptr; }
  // Which shell this is: a shell set again, even at the same address, has a new generation.
  std::uint64_t generation() const { return generation_; }

 private:
  std::shared_lock<std::shared_mutex> lock_;
  Shell* shell_;
  std::uint64_t generation_;
};

}  // namespace kelm
