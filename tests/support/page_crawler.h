#pragma once
// A crawler over the studio a GUI test holds in `shell::driven()`: from Home, breadth first over the visible controls
// that change the view (sidebar entries, links and buttons of the content), clicking them as they are. It looks at
// every view for a crash boundary, a catalogue key shown raw, an uncaught page error and a refused command, and saves
// one screenshot per distinct screen.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kelm::testing {

struct CrawlLimits {
  int depth = 3;                                    // clicks away from Home
  int views = 300;                                  // distinct views at most
  int controls_per_view = 14;                       // controls tried on each view
  std::chrono::milliseconds budget = std::chrono::seconds(60);  // the crawl stops looking after this
};

struct CrawlResult {
  std::vector<std::string> views;     // the distinct views reached, by their name (heading and screen)
  std::vector<std::string> paths;     // for each view, the clicks from Home that reached it first
  std::vector<std::string> problems;  // what went wrong, with the clicks that led there
  std::vector<std::string> unreached; // controls that led nowhere readable (the view did not settle)
  int clicks = 0;
  bool out_of_time = false;
};

// Installs the crawler's page part (and its error listeners) in the shell page; call again after the page restarts.
bool install_crawler();
// Crawls from Home; screenshots go to `shots` as <n>-<name>.png.
CrawlResult crawl(const std::filesystem::path& shots, const CrawlLimits& limits = {});

}  // namespace kelm::testing
