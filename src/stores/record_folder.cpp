#include "stores/record_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <unordered_map>

#include "core/files.h"
#include "platform/crypto.h"
#include "platform/ipc.h"

namespace kelm {
namespace fs = std::filesystem;

namespace {
// A listing's records before they are put in order. Kept per thread between listings: a buffer of many
// megabytes allocated afresh would be paged in anew on every call.
std::string& thread_records_buffer() {
  thread_local std::string buffer;
  return buffer;
}
}  // namespace

CompactJsonList::CompactJsonList() : records_(thread_records_buffer()) {
  records_.clear();
}
CompactJsonList::~CompactJsonList() {
  records_.clear();
}

bool CompactJsonList::add(std::string_view text, const char* sort_key, std::string_view extra_name,
                          std::string_view extra_value) {
  const std::size_t begin = records_.size();
  double key = 0.0;
  if (!encoder_.append_object(text, records_, sort_key, extra_name, extra_value, key)) return false;
  items_.push_back({begin, records_.size() - begin, key});
  return true;
}

template <class Out>
void CompactJsonList::write(bool largest_first, Out& out) {
  std::vector<std::int64_t> keys(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) keys[i] = total_order_key(items_[i].key);
  std::vector<std::size_t> order(items_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return largest_first ? keys[a] > keys[b] : keys[a] < keys[b]; });
  out.reserve(records_.size() + items_.size() + 2);
  out.push_back('[');
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0) out.push_back(',');
    const Item& item = items_[order[i]];
    // As the buffer's own element type, so that the copy is one block move.
    using Unit = typename Out::value_type;
    const auto* from = reinterpret_cast<const Unit*>(records_.data() + item.begin);
    out.insert(out.end(), from, from + item.size);
  }
  out.push_back(']');
  records_.clear();
  items_.clear();
}

std::string CompactJsonList::finish(bool largest_first) {
  std::string out;
  write(largest_first, out);
  return out;
}

OrderedJson CompactJsonList::finish_answer(bool largest_first) {
  std::vector<std::uint8_t> out;
  write(largest_first, out);
  return raw_json_answer(std::move(out));
}

void CompactJsonList::add_written(std::string_view compact, double key) {
  items_.push_back({records_.size(), compact.size(), key});
  records_.append(compact);
}

std::string_view CompactJsonList::last_written() const {
  const Item& item = items_.back();
  return std::string_view(records_).substr(item.begin, item.size);
}

// ---- Remembered folder listings ---------------------------------------------------------------------------

namespace {

// A record file's identity and last change, as its status gives them: a file rewritten in place, replaced by a
// rename or touched moves one of them.
struct Stamp {
  std::uint64_t ino = 0, size = 0;
  std::int64_t mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0;
  bool operator==(const Stamp&) const = default;
};

Stamp stamp_of(const struct stat& st) {
  return Stamp{static_cast<std::uint64_t>(st.st_ino),
               static_cast<std::uint64_t>(st.st_size),
               st.st_mtim.tv_sec,
               st.st_mtim.tv_nsec,
               st.st_ctim.tv_sec,
               st.st_ctim.tv_nsec};
}

// The status of every record of a folder. A status read is a system call of a few microseconds, most of it
// the kernel's own; a large folder's are spread over a few threads so a listing of thousands stays quick.
std::vector<std::optional<Stamp>> stamp_all(int dir_fd, const std::vector<const OpenFolder::Entry*>& records) {
  std::vector<std::optional<Stamp>> out(records.size());
  auto stamp_range = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      struct stat st {};
      if (::fstatat(dir_fd, records[i]->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) out[i] = stamp_of(st);
    }
  };
  constexpr std::size_t kPerThread = 1024;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads = std::min<std::size_t>({4, cores, records.size() / kPerThread});
  if (threads < 2) {
    stamp_range(0, records.size());
    return out;
  }
  const std::size_t share = (records.size() + threads - 1) / threads;
  {
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
      helpers.emplace_back(stamp_range, t * share, std::min(records.size(), (t + 1) * share));
    stamp_range(0, share);
  }
  return out;
}

// File systems stamp changes from a coarse clock, so a change made just after a stamp was read can leave the
// stamp as it was. A file's text is trusted only when the file's last change came well before it was read.
std::atomic<std::int64_t> settle_ns{2'000'000'000};

std::int64_t now_ns() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The last change of a file: its status-change time, which moves with every change of content, name or links
// and cannot be set back.
std::int64_t changed_ns(const Stamp& st) {
  return st.ctime_s * 1'000'000'000 + st.ctime_ns;
}

struct IndexEntry {
  std::string name;
  Stamp file;                // taken before the file was read
  std::int64_t read_at = 0;  // the clock just before the file was read
  bool listed = false;       // the file held one JSON object
  double key = 0.0;
  std::string text;  // its written-out form, when listed
};

// What an entry holds in memory, for the limit on all indexes.
std::size_t entry_bytes(const IndexEntry& e) {
  return sizeof e + e.name.size() + e.text.size();
}

struct FolderIndex {
  std::string id;                   // the folder and how its records are written out
  std::vector<IndexEntry> entries;  // in listing order
  std::size_t bytes = 0;
};
using IndexRef = std::shared_ptr<const FolderIndex>;

struct Counts {
  std::atomic<std::uint64_t> from_index{0}, files_read{0}, index_loaded{0}, index_saved{0};
};
Counts& counts() {
  static Counts c;
  return c;
}

// The indexes of the folders listed last, up to a total size; the least recently used go first.
class IndexMemory {
 public:
  IndexRef get(const std::string& id) {
    std::lock_guard l(m_);
    auto it = slots_.find(id);
    if (it == slots_.end()) return nullptr;
    it->second.used = ++tick_;
    return it->second.index;
  }
  void put(IndexRef index) {
    std::lock_guard l(m_);
    auto& slot = slots_[index->id];
    if (slot.index) bytes_ -= slot.index->bytes;
    bytes_ += index->bytes;
    slot.index = std::move(index);
    slot.used = ++tick_;
    while (bytes_ > kLimit && slots_.size() > 1) {
      auto oldest = std::min_element(slots_.begin(), slots_.end(),
                                     [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
      bytes_ -= oldest->second.index->bytes;
      slots_.erase(oldest);
    }
  }
  void clear() {
    std::lock_guard l(m_);
    slots_.clear();
    bytes_ = 0;
  }

 private:
  static constexpr std::size_t kLimit = 96u << 20;
  struct Slot {
    IndexRef index;
    std::uint64_t used = 0;
  };
  std::mutex m_;
  std::unordered_map<std::string, Slot> slots_;
  std::size_t bytes_ = 0;
  std::uint64_t tick_ = 0;
};
IndexMemory& index_memory() {
  static IndexMemory m;
  return m;
}

// ---- The index file: a cache, checked whole by its digest and made again when it fails ----

constexpr std::string_view kIndexMagic = "kelm-folder-index/2\n";
constexpr std::size_t kIndexDigest = 32;

fs::path index_file(const fs::path& cache, const std::string& id) {
  auto digest = crypto::blake2b(id.data(), id.size(), 16);
  return cache / (crypto::hex_lower(digest.data(), digest.size()) + ".index");
}

template <class T>
void put_raw(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
void put_text(std::string& out, std::string_view s) {
  put_raw(out, static_cast<std::uint32_t>(s.size()));
  out.append(s);
}

class IndexReader {
 public:
  explicit IndexReader(std::string_view in) : in_(in) {}
  template <class T>
  bool raw(T& v) {
    if (in_.size() < sizeof v) return false;
    std::memcpy(&v, in_.data(), sizeof v);
    in_.remove_prefix(sizeof v);
    return true;
  }
  bool text(std::string& s) {
    std::uint32_t n = 0;
    if (!raw(n) || in_.size() < n) return false;
    s.assign(in_.data(), n);
    in_.remove_prefix(n);
    return true;
  }
  bool flag(bool& b) {
    std::uint8_t v = 2;
    if (!raw(v) || v > 1) return false;
    b = v == 1;
    return true;
  }
  bool done() const { return in_.empty(); }

 private:
  std::string_view in_;
};

void save_index(const fs::path& cache, const FolderIndex& index) {
  std::string out(kIndexMagic);
  out.reserve(index.bytes + 4096);
  put_text(out, index.id);
  put_raw(out, static_cast<std::uint32_t>(index.entries.size()));
  for (const auto& e : index.entries) {
    put_text(out, e.name);
    put_raw(out, e.file);
    put_raw(out, e.read_at);
    put_raw(out, static_cast<std::uint8_t>(e.listed));
    put_raw(out, e.key);
    put_text(out, e.text);
  }
  auto digest = crypto::blake2b(out.data(), out.size(), kIndexDigest);
  out.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  std::error_code ec;
  fs::create_directories(cache, ec);
  // A cache that cannot be written is only slower next time.
  if (!ec && write_file_atomically(index_file(cache, index.id), out, Flush::skip)) ++counts().index_saved;
}

IndexRef load_index(const fs::path& cache, const std::string& id) {
  auto bytes = read_whole_file(index_file(cache, id));
  if (!bytes || bytes->size() < kIndexMagic.size() + kIndexDigest || !bytes->starts_with(kIndexMagic)) return nullptr;
  std::string_view body(bytes->data(), bytes->size() - kIndexDigest);
  auto digest = crypto::blake2b(body.data(), body.size(), kIndexDigest);
  if (std::memcmp(digest.data(), bytes->data() + body.size(), kIndexDigest) != 0) return nullptr;
  IndexReader in(body.substr(kIndexMagic.size()));
  auto index = std::make_shared<FolderIndex>();
  std::uint32_t count = 0;
  if (!in.text(index->id) || index->id != id || !in.raw(count)) return nullptr;
  for (std::uint32_t i = 0; i < count; ++i) {
    IndexEntry e;
    if (!in.text(e.name) || !in.raw(e.file) || !in.raw(e.read_at) || !in.flag(e.listed) || !in.raw(e.key) ||
        !in.text(e.text))
      return nullptr;
    index->bytes += entry_bytes(e);
    index->entries.push_back(std::move(e));
  }
  if (!in.done()) return nullptr;
  ++counts().index_loaded;
  return index;
}

}  // namespace

void list_record_folder(CompactJsonList& list, const fs::path& dir, bool (*is_record_name)(std::string_view),
                        const char* sort_key, std::string_view extra_name, std::string_view extra_value,
                        const std::optional<fs::path>& cache, const std::optional<fs::path>& root) {
  // Read before anything of the folder: whatever changes in it from here on is stamped later than this.
  const std::int64_t now = now_ns();
  OpenFolder folder = root ? OpenFolder(*root, dir) : OpenFolder(dir);
  if (!folder.is_open()) return;
  std::string id = dir.string();
  for (std::string_view part : {std::string_view(sort_key), extra_name, extra_value}) {
    id.push_back('\0');
    id.append(part);
  }
  IndexRef known = index_memory().get(id);
  if (!known && cache) {
    known = load_index(*cache, id);
    if (known) index_memory().put(known);
  }

  // Every record is checked against its own file's status on every listing; only those that differ are read.
  // Listing order seldom changes, so the index's entry at the same place is tried before the lookup by name.
  const std::int64_t settle = settle_ns.load();
  const std::vector<IndexEntry> none;
  const std::vector<IndexEntry>& was = known ? known->entries : none;
  std::unordered_map<std::string_view, const IndexEntry*> by_name;
  auto known_entry = [&](std::size_t at, const std::string& name) -> const IndexEntry* {
    if (at < was.size() && was[at].name == name) return &was[at];
    if (by_name.empty())
      for (const auto& e : was) by_name.emplace(e.name, &e);
    auto it = by_name.find(name);
    return it == by_name.end() ? nullptr : it->second;
  };
  struct Seen {
    const OpenFolder::Entry* entry;
    Stamp file;
    const IndexEntry* same;  // the index's entry when the file is as it was read
  };
  const std::vector<OpenFolder::Entry> entries = folder.entries();
  std::vector<const OpenFolder::Entry*> records;
  records.reserve(entries.size());
  for (const auto& entry : entries)
    if (is_record_name(entry.name)) records.push_back(&entry);
  const std::vector<std::optional<Stamp>> stamps = stamp_all(folder.fd(), records);
  std::vector<Seen> seen;
  seen.reserve(records.size());
  bool changed = !known;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!stamps[i]) continue;  // gone since
    const OpenFolder::Entry& entry = *records[i];
    Seen s{&entry, *stamps[i], known_entry(seen.size(), entry.name)};
    // A file whose status is as it was, and whose last change came well before it was read, holds what was read.
    if (s.same && !(s.same->file == s.file && changed_ns(s.file) < s.same->read_at - settle)) s.same = nullptr;
    if (!s.same) changed = true;
    seen.push_back(s);
  }
  if (!changed && seen.size() == was.size()) {
    ++counts().from_index;
    for (const auto& s : seen)
      if (s.same->listed) list.add_written(s.same->text, s.same->key);
    return;
  }

  auto fresh = std::make_shared<FolderIndex>();
  fresh->id = std::move(id);
  bool settled = true;
  std::string buffer;
  for (const auto& s : seen) {
    IndexEntry e;
    if (s.same) {
      e = *s.same;
      if (e.listed) list.add_written(e.text, e.key);
    } else {
      e.name = s.entry->name;
      e.file = s.file;
      auto text = folder.read(*s.entry, buffer);
      ++counts().files_read;
      e.read_at = now;
      if (changed_ns(e.file) >= now - settle) settled = false;
      if (text && list.add(*text, sort_key, extra_name, extra_value)) {
        e.listed = true;
        e.key = list.last_key();
        e.text = list.last_written();
      }
    }
    fresh->bytes += entry_bytes(e);
    fresh->entries.push_back(std::move(e));
  }
  // Only an index whose every record will be trusted next time is worth keeping on disk.
  if (cache && settled) save_index(*cache, *fresh);
  index_memory().put(std::move(fresh));
}

FolderListingCounts folder_listing_counts() {
  const Counts& c = counts();
  return FolderListingCounts{c.from_index.load(), c.files_read.load(), c.index_loaded.load(), c.index_saved.load()};
}

void forget_folder_indexes() {
  index_memory().clear();
}

void set_folder_index_settle_time(std::chrono::nanoseconds settle) {
  settle_ns.store(settle.count());
}

double number_member(const Json& object, const char* key) {
  if (!object.is_object()) return 0.0;
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return 0.0;
  return it->get<double>();
}

void sort_by_number_member(std::vector<Json>& items, const char* key, bool largest_first) {
  std::vector<std::int64_t> keys(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) keys[i] = total_order_key(number_member(items[i], key));
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return largest_first ? keys[a] > keys[b] : keys[a] < keys[b]; });
  std::vector<Json> sorted;
  sorted.reserve(items.size());
  for (std::size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

}  // namespace kelm
