#include "platform/relaunch.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kelm {

std::vector<std::string> split_command_line(std::string_view raw) {
  std::vector<std::string> out;
  while (!raw.empty()) {
    auto end = raw.find('\0');
    out.emplace_back(raw.substr(0, end));
    if (end == std::string_view::npos) break;
    raw.remove_prefix(end + 1);
  }
  return out;
}

namespace {

std::vector<std::string>& saved_arguments() {
  static std::vector<std::string> args;
  return args;
}

std::string& saved_program() {
  static std::string program = "/proc/self/exe";
  return program;
}

void exec_saved() {
  auto& args = saved_arguments();
  if (args.empty()) return;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  ::execv(saved_program().c_str(), argv.data());
  // The exit goes on as it would have without the restart.
  std::perror("restarting failed");
}

}  // namespace

void relaunch_at_exit(const std::filesystem::path& program) {
  saved_program() = program.string();
  relaunch_at_exit();
}

void relaunch_at_exit() {
  static std::atomic<bool> registered{false};
  if (registered.exchange(true)) return;
  // Read now: the arguments the program started with, whatever it did to its own argv since.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  saved_arguments() = split_command_line(raw);
  std::atexit(exec_saved);
}

}  // namespace kelm
