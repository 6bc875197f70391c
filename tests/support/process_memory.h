#pragma once
// Memory of this process and every process it started (WebKit's web and network processes): PSS read from /proc,
// so pages shared between the processes are counted once.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kelm::testing {

inline long pss_kib(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "Pss:") {
      in >> value;
      return value;
    }
    in.ignore(1 << 20, '\n');
  }
  return 0;
}

inline long tree_pss_kib() {
  std::vector<std::pair<int, int>> procs;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      int pid = std::atoi(e->d_name);
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), {});
      auto close = text.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(text.substr(close + 2));
      std::string state;
      int ppid = 0;
      rest >> state >> ppid;
      procs.emplace_back(pid, ppid);
    }
    closedir(d);
  }
  std::set<int> tree{getpid()};
  for (bool grew = true; grew;) {
    grew = false;
    for (auto [pid, ppid] : procs)
      if (tree.count(ppid) && tree.insert(pid).second) grew = true;
  }
  long total = 0;
  for (int pid : tree) total += pss_kib(pid);
  return total;
}

}  // namespace kelm::testing
