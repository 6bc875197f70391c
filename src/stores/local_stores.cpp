/*
 * Lists the local stores in one fixed table and deletes the folders that a sweep selects from it
 * by removal class. Website data takes a separate path: a marker file in the data folder records
 * that a clear is due, and finish_pending_website_clear removes those folders and drops the marker
 * once they are gone. The marker on disk is the only state, so it outlasts the process.
 */
#include "stores/local_stores.h"

#include <fstream>
#include <system_error>

#include "platform/paths.h"

namespace kelm {

namespace {

namespace fs = std::filesystem;

constexpr StoreFolder kOutbox[] = {{StoreRoot::data, "outbox"}};
constexpr StoreFolder kSnapshots[] = {{StoreRoot::cache, "snapshots"}};
constexpr StoreFolder kMoments[] = {{StoreRoot::data, "moments"}};
// The folder listings' index cache is built from the caught store's records, so it goes with them.
constexpr StoreFolder kCaught[] = {{StoreRoot::data, "caught"}, {StoreRoot::cache, "lists"}};
constexpr StoreFolder kQovi[] = {{StoreRoot::data, "qovi"}, {StoreRoot::data, "trails"}};
constexpr StoreFolder kAihelp[] = {{StoreRoot::data, "aihelp"}};
constexpr StoreFolder kEasels[] = {{StoreRoot::data, "easels"}};
constexpr StoreFolder kShelves[] = {{StoreRoot::data, "shelves"}};
constexpr StoreFolder kLogs[] = {{StoreRoot::data, "logs"}};

// Order counts, because local_data_folders treats the first entry specially. The size is part of
// the type: an entry too many does not compile, while one too few leaves a blank store at the end.
// Stores with an empty folder list add nothing to a sweep; their descriptions name what clears
// them.
const std::array<LocalStore, 11> kStores{{
    {"outbox", kOutbox, "sends waiting to leave (outbox): never sent as the next person", kRemovedAlways},
    {"snapshots", kSnapshots, "the Desk tiles' last pictures of each pane (desk)", kRemovedAlways},
    {"library", {}, "the Library tools' own storage and web profiles (library::forget_storage)", kRemovedAlways},
    {"sealed",
     {},
     "the sealed panes' sign-ins and cookies per institute system (sealed::forget_storage)",
     kRemovedAlways},
    {"moments", kMoments, "the Desk's dated pictures, the process reel (desk keep_moment)", kPersonalWork},
    {"caught", kCaught, "moments caught, kept, notes and sets, and their Trash (caught)", kPersonalWork},
    {"qovi", kQovi, "Qovi's pages, crits, stories and decision trails (qovi)", kPersonalWork},
    {"aihelp", kAihelp, "the AI contribution map's facts and marks (aihelp)", kPersonalWork},
    {"easels", kEasels, "Easels, ideas and marked sheets, with their history (desk): also in the project",
     kNeverRemoved},
    {"shelves", kShelves, "the precedent shelf beside each Easel (shelf): also in the project", kNeverRemoved},
    {"logs", kLogs, "the error log: no personal content (errlog redacts)", kNeverRemoved},
}};

// The website data of the shell view and of the child views' shared store, under both roots.
constexpr std::string_view kWebsiteStores[] = {"webview", "children"};

}  // namespace

std::span<const LocalStore> local_stores() {
  return kStores;
}

AppRoots live_app_roots() {
  return AppRoots{paths::app_data_dir(), paths::app_cache_dir()};
}

std::vector<fs::path> local_data_folders(const AppRoots& roots, bool all_work) {
  std::vector<fs::path> out;
  // One missing root empties the whole list, even for stores that lie under the other root.
  if (!roots.data || !roots.cache) return out;
  for (std::size_t i = 0; i < kStores.size(); ++i) {
    const LocalStore& s = kStores[i];
    // The test on i keeps the outbox in every sweep whatever class it is given. With all_work
    // false the result is outbox and snapshots, 2 folders; with true, moments, caught, lists,
    // qovi, trails and aihelp join them, making 8.
    bool chosen = i == 0 || s.removal_class == kRemovedAlways || (all_work && s.removal_class == kPersonalWork);
    if (!chosen) continue;
    for (const StoreFolder& f : s.folders)
      out.push_back((f.root == StoreRoot::data ? *roots.data : *roots.cache) / f.name);
  }
  return out;
}

void forget_local_data(const AppRoots& roots, bool all_work) {
  // Each folder is one entry of its root.
  for (const auto& folder : local_data_folders(roots, all_work))
    (void)paths::remove_in_place(folder.parent_path(), folder.filename());
}

void mark_website_clear_pending(const AppRoots& roots) {
  if (!roots.data) return;
  std::error_code ec;
  fs::create_directories(*roots.data, ec);
  // Only the file's presence counts; website_clear_pending never reads the text.
  std::ofstream(*roots.data / kWebsiteClearMarker) << "1\n";
}

void website_clear_finished(const AppRoots& roots) {
  if (!roots.data) return;
  std::error_code ec;
  fs::remove(*roots.data / kWebsiteClearMarker, ec);
}

bool website_clear_pending(const AppRoots& roots) {
  std::error_code ec;
  // symlink_status looks at the entry itself, so a marker that is a dangling link still counts as
  // present.
  return roots.data && fs::exists(fs::symlink_status(*roots.data / kWebsiteClearMarker, ec));
}

bool finish_pending_website_clear(const AppRoots& roots) {
  if (!website_clear_pending(roots)) return false;
  bool all_gone = true;
  for (const auto& root : {roots.data, roots.cache}) {
    if (!root) continue;
    for (auto name : kWebsiteStores) {
      (void)paths::remove_in_place(*root, name);
      // The removal's own result is ignored; looking for the entry afterwards decides whether the
      // marker may go.
      std::error_code ec;
      if (fs::exists(fs::symlink_status(*root / name, ec))) all_gone = false;
    }
  }
  // Anything left keeps the marker, so the start after this one tries again.
  if (all_gone) website_clear_finished(roots);
  // True means a clear was pending, not that it succeeded; the marker tells whether anything is
  // left.
  return true;
}

}  // namespace kelm
