#pragma once
// Record folders: folders of small JSON records (one file each) listed into one JSON array text, with an index
// per folder that spares a later listing the files that did not change; and the sort helpers of such lists.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/json_compact.h"

namespace kelm {

// A listing's records written straight into one JSON array text, each as parse_json_text's value of it would
// dump (compact, keys sorted at every depth, the last of repeated members kept), without building value trees:
// the lists run to thousands of records and the trees' allocations cost more than the reading.
class CompactJsonList {
 public:
  CompactJsonList();
  ~CompactJsonList();
  CompactJsonList(const CompactJsonList&) = delete;
  CompactJsonList& operator=(const CompactJsonList&) = delete;
  // Adds the record when `text` is one JSON object that parse_json_text reads (else false, nothing added). Its
  // sort key is the top-level member `sort_key` read as number_member reads it. A non-empty `extra_name` sets
  // that top-level member to the string `extra_value`, replacing one of that name.
  bool add(std::string_view text, const char* sort_key, std::string_view extra_name = {},
           std::string_view extra_value = {});
  // The array text, ordered by the sort keys as sort_by_number_member orders them (stable).
  std::string finish(bool largest_first);
  // The same as a raw answer, written straight into the answer's own buffer.
  OrderedJson finish_answer(bool largest_first);
  // Adds a record already written as `add` writes one, with its sort key.
  void add_written(std::string_view compact, double key);
  // The text of the record that `add` added last, and its sort key.
  std::string_view last_written() const;
  double last_key() const { return items_.back().key; }

 private:
  struct Item {
    std::size_t begin = 0, size = 0;
    double key = 0.0;
  };
  template <class Out>
  void write(bool largest_first, Out& out);
  CompactJsonEncoder encoder_;
  std::string& records_;  // the pool thread's own buffer, kept between listings
  std::vector<Item> items_;
};

// Adds the records of one folder to `list`: every entry whose name `is_record_name` accepts, read whole and
// added as `list.add(text, sort_key, extra_name, extra_value)` adds it, in listing order; entries that cannot be
// read are skipped. What was read is kept in an index per folder (in memory and, with a `cache` folder, on
// disk), with each file's status (inode, size, modification and change times): every listing checks each
// record's file against it and reads again only those that differ, so a record rewritten in place by another
// program is seen too. With a `root`, the folder is opened below it without following links.
void list_record_folder(CompactJsonList& list, const std::filesystem::path& dir,
                        bool (*is_record_name)(std::string_view), const char* sort_key,
                        std::string_view extra_name = {}, std::string_view extra_value = {},
                        const std::optional<std::filesystem::path>& cache = std::nullopt,
                        const std::optional<std::filesystem::path>& root = std::nullopt);
// What the folder listings did since the process started, for tests and benchmarks.
struct FolderListingCounts {
  std::uint64_t from_index = 0;                     // answered from the index without reading a file
  std::uint64_t files_read = 0;                     // record files read and written out anew
  std::uint64_t index_loaded = 0, index_saved = 0;  // indexes read from and written to the cache folder
};
FolderListingCounts folder_listing_counts();
// Forgets the indexes held in memory (those in the cache folder stay).
void forget_folder_indexes();
// How far the clock must have moved past a time stamp before it is trusted (2 s; tests that wait for the file
// system's clock to move on between changes may shorten it).
void set_folder_index_settle_time(std::chrono::nanoseconds settle);

// A member read as a sort key: its number as a double, or 0 when it is missing or not a number.
double number_member(const Json& object, const char* key);
// Stable sort of JSON objects by a number member under the total order of doubles.
void sort_by_number_member(std::vector<Json>& items, const char* key, bool largest_first);

}  // namespace kelm
