#include "stores/store_kit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <numeric>
#include <unordered_map>

#include "stores/caught_moments.h"
#include "platform/crypto.h"
#include "platform/paths.h"
#include "servers/server_list.h"
#include "core/blocking.h"
#include "core/files.h"

namespace kelm {
namespace fs = std::filesystem;

// ---- Where the stores' person comes from ------------------------------------------------------------------

namespace {

std::mutex& source_lock() {
  static std::mutex m;
  return m;
}
EnvironmentIdSource& environment_source() {
  static EnvironmentIdSource s;
  return s;
}
CurrentUserSource& user_source() {
  static CurrentUserSource s;
  return s;
}

}  // namespace

void set_store_environment_source(EnvironmentIdSource source) {
  std::lock_guard l(source_lock());
  environment_source() = std::move(source);
}

std::string store_environment_id(Studio& studio) {
  EnvironmentIdSource source;
  {
    std::lock_guard l(source_lock());
    source = environment_source();
  }
  if (source) return source(studio);
  return current_environment_id(studio.settings.get());
}

void set_current_user_source(CurrentUserSource source) {
  std::lock_guard l(source_lock());
  user_source() = std::move(source);
}

rt::Awaitable<std::expected<std::string, std::string>> store_current_user(const Call& call) {
  CurrentUserSource source;
  {
    std::lock_guard l(source_lock());
    source = user_source();
  }
  if (!source) co_return std::unexpected(std::string("signed-out"));
  co_return co_await source(call);
}

StoreScope live_store_scope(std::string env) {
  std::optional<fs::path> cache = paths::app_cache_dir();
  if (cache) *cache /= "lists";
  return StoreScope{paths::app_data_dir(), std::move(env), std::move(cache)};
}

// ---- Folder rules -----------------------------------------------------------------------------------------

bool is_safe_name(std::string_view name, std::string_view allowed) {
  if (name.empty() || name.size() > 80 || name.front() == '.') return false;
  for (char ch : name) {
    bool letter_or_digit = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (!letter_or_digit && allowed.find(ch) == std::string_view::npos) return false;
  }
  return true;
}

bool is_safe_env_id(std::string_view env) {
  return is_safe_name(env, "-");
}
bool is_safe_user_name(std::string_view user) {
  return is_safe_name(user, "-_.");
}

std::optional<fs::path> qovi_root_dir(const StoreScope& s) {
  if (!s.app_data) return std::nullopt;
  return *s.app_data / "qovi";
}

PathOr qovi_person_dir(const fs::path& root, std::string_view env, std::string_view user) {
  if (!is_safe_env_id(env) || !is_safe_user_name(user)) return std::unexpected(std::string(kNotAPersonHere));
  return root / env / user;
}

PathOr qovi_user_dir(const StoreScope& s, std::string_view user) {
  auto root = qovi_root_dir(s);
  if (!root) return std::unexpected(std::string(kNoDataFolder));
  return qovi_person_dir(*root, s.env, user);
}

PathOr qovi_kind_dir(const StoreScope& s, std::string_view user, std::string_view kind) {
  static constexpr std::pair<std::string_view, std::string_view> kFolders[] = {
      {"crit", "crits"}, {"story", "stories"}, {"teach", "teach"}, {"growing", "growing"}};
  if (kind == "trail") {
    if (!s.app_data) return std::unexpected(std::string(kNoDataFolder));
    return qovi_person_dir(*s.app_data / "trails", s.env, user);
  }
  for (auto [name, folder] : kFolders) {
    if (kind != name) continue;
    auto dir = qovi_user_dir(s, user);
    if (!dir) return dir;
    return *dir / folder;
  }
  return std::unexpected(std::string("not a kind of page"));
}

rt::Awaitable<std::expected<Who, std::string>> qovi_who(const Call& call, Studio& studio) {
  std::string env = store_environment_id(studio);
  auto user = co_await store_current_user(call);
  if (!user) co_return std::unexpected(user.error());
  co_return Who{std::move(env), std::move(*user)};
}

// ---- Reading helpers --------------------------------------------------------------------------------------

std::optional<std::string> read_whole_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

std::optional<std::vector<std::string>> list_folder(const fs::path& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    dirent* e = ::readdir(d);
    if (!e) break;  // the end, or a listing error that ends the list
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  ::closedir(d);
  return names;
}

OpenFolder::OpenFolder(const fs::path& dir) {
  fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<OpenFolder::Entry> OpenFolder::entries() const {
  std::vector<Entry> out;
  if (fd_ < 0) return out;
  int listing = ::dup(fd_);
  if (listing < 0) return out;
  DIR* d = ::fdopendir(listing);
  if (!d) {
    ::close(listing);
    return out;
  }
  ::rewinddir(d);
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    out.push_back(Entry{std::string(name), e->d_type == DT_REG});
  }
  ::closedir(d);
  return out;
}

std::optional<std::string_view> OpenFolder::read(const Entry& entry, std::string& buffer) const {
  if (fd_ < 0) return std::nullopt;
  int fd = ::openat(fd_, entry.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Files here are only ever replaced whole by a rename, never grown in place, so for a plain file a short
  // read is its end: most files then take a single read.
  if (buffer.size() < 65536) buffer.resize(65536);
  std::size_t used = 0;
  for (;;) {
    if (used == buffer.size()) buffer.resize(buffer.size() * 2);
    std::size_t room = buffer.size() - used;
    ssize_t n = ::read(fd, buffer.data() + used, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    used += static_cast<std::size_t>(n);
    if (n == 0 || (entry.plain_file && static_cast<std::size_t>(n) < room)) break;
  }
  ::close(fd);
  return std::string_view(buffer.data(), used);
}

namespace {

// A strict JSON reader that builds the value tree directly: the lists read thousands of records per call,
// and this reads them several times faster than the general parser. It accepts exactly RFC 8259 JSON in
// valid UTF-8 (no byte-order mark), keeps the last of repeated members, reads integers that fit 64 bits as
// integers and every other number as the nearest double, and refuses nesting deeper than 128 levels, so that
// no value it gives is too deep to write out again.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  std::optional<Json> read() {
    Json v;
    skip_space();
    if (!value(v)) return std::nullopt;
    skip_space();
    if (p_ != end_) return std::nullopt;
    return v;
  }

 protected:
  static constexpr int kMaxDepth = 128;

  void skip_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool value(Json& out) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return object(out);
      case '[':
        return array(out);
      case '"': {
        std::string s;
        if (!string(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't':
        out = true;
        return literal("true");
      case 'f':
        out = false;
        return literal("false");
      case 'n':
        out = nullptr;
        return literal("null");
      default:
        return number(out);
    }
  }

  bool object(Json& out) {
    if (++depth_ > kMaxDepth) return false;
    ++p_;
    out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    skip_space();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      --depth_;
      return true;
    }
    for (;;) {
      if (p_ == end_ || *p_ != '"') return false;
      std::string key;
      if (!string(key)) return false;
      skip_space();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skip_space();
      Json member;
      if (!value(member)) return false;
      members.insert_or_assign(std::move(key), std::move(member));
      skip_space();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        skip_space();
        continue;
      }
      if (*p_ != '}') return false;
      ++p_;
      --depth_;
      return true;
    }
  }

  bool array(Json& out) {
    if (++depth_ > kMaxDepth) return false;
    ++p_;
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    skip_space();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      --depth_;
      return true;
    }
    for (;;) {
      items.emplace_back();
      if (!value(items.back())) return false;
      skip_space();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        skip_space();
        continue;
      }
      if (*p_ != ']') return false;
      ++p_;
      --depth_;
      return true;
    }
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u".
  bool code_unit(std::uint32_t& unit) {
    if (end_ - p_ < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      int d = hex(p_[i]);
      if (d < 0) return false;
      unit = unit * 16 + static_cast<std::uint32_t>(d);
    }
    p_ += 4;
    return true;
  }

  static void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  bool string(std::string& out) {
    ++p_;  // the opening quote
    for (;;) {
      const char* run = p_;
      while (p_ < end_) {
        auto c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20) break;
        if (c < 0x80) {
          ++p_;
          continue;
        }
        std::size_t n = utf8_sequence(p_, end_);
        if (n == 0) return false;
        p_ += n;
      }
      out.append(run, p_);
      if (p_ == end_) return false;
      char c = *p_++;
      if (c == '"') return true;
      if (c != '\\') return false;  // a control character
      if (p_ == end_) return false;
      switch (*p_++) {
        case '"':
          out.push_back('"');
          break;
        case '\\':
          out.push_back('\\');
          break;
        case '/':
          out.push_back('/');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          std::uint32_t unit;
          if (!code_unit(unit)) return false;
          if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a lone low surrogate
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t low;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!code_unit(low) || low < 0xDC00 || low > 0xDFFF) return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, unit);
          break;
        }
        default:
          return false;
      }
    }
  }

  // The length of the valid UTF-8 sequence of two to four bytes at `p`, or 0.
  static std::size_t utf8_sequence(const char* p, const char* end) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(p[k]); };
    unsigned char c = at(0);
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return 0;
    }
    if (static_cast<std::size_t>(end - p) < n || at(1) < lo || at(1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
      if ((at(k) & 0xC0) != 0x80) return 0;
    return n;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  bool number(Json& out) {
    const char* start = p_;
    bool negative = false, fraction = false;
    if (*p_ == '-') {
      negative = true;
      ++p_;
    }
    if (p_ == end_ || !digit(*p_)) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ < end_ && digit(*p_)) ++p_;
    }
    if (p_ < end_ && *p_ == '.') {
      fraction = true;
      ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ < end_ && digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      fraction = true;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ < end_ && digit(*p_)) ++p_;
    }
    if (!fraction) {
      if (negative) {
        std::int64_t n;
        if (auto r = std::from_chars(start, p_, n); r.ec == std::errc() && r.ptr == p_) {
          out = n;
          return true;
        }
      } else {
        std::uint64_t n;
        if (auto r = std::from_chars(start, p_, n); r.ec == std::errc() && r.ptr == p_) {
          out = n;
          return true;
        }
      }
    }
    double d;
    auto r = std::from_chars(start, p_, d);
    if (r.ec == std::errc::result_out_of_range) {
      // Too small a value reads as the nearest double (zero or a subnormal); too large a one is refused.
      d = std::strtod(std::string(start, p_).c_str(), nullptr);
      if (std::isinf(d)) return false;
    } else if (r.ec != std::errc() || r.ptr != p_) {
      return false;
    }
    out = d;
    return true;
  }

  const char* p_;
  const char* end_;
  int depth_ = 0;
};

// Maps a double onto an integer whose order is the total order of doubles (-NaN < -inf < ... < -0 < +0 < ...).
std::int64_t total_order_key(double d) {
  std::int64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  bits ^= static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
  return bits;
}

// ---- Compact re-encoding ----------------------------------------------------------------------------------

struct Member {
  std::string_view key;
  std::size_t begin = 0, end = 0;  // its value's text in the output
};

// Kept between records so that a listing allocates only while its buffers grow.
struct CompactBuffers {
  std::vector<std::vector<Member>> levels = std::vector<std::vector<Member>>(130);  // per depth (at most 128)
  std::deque<std::string> keys;  // the keys of the current record that held escapes, decoded
  std::string text;              // a string's decoded text
  std::string joined;            // an object's members in key order
};

// A string as the value tree's writer writes it: the short escapes, \u00xx for the other control characters,
// every other byte as it is.
void append_escaped(std::string& out, std::string_view s) {
  out.push_back('"');
  const char* run = s.data();
  const char* end = run + s.size();
  for (const char* p = run; p < end; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(run, p);
    run = p + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(u, 6);
      }
    }
  }
  out.append(run, end);
  out.push_back('"');
}

// Reads one record by the strict reader's rules and writes its compact, key-sorted text as it goes: an
// object's member values are written in reading order, then moved into key order once the object closes.
class CompactWriter : public JsonReader {
 public:
  CompactWriter(std::string_view text, std::string& out, CompactBuffers& b) : JsonReader(text), out_(out), b_(b) {}

  bool record(const char* sort_key, std::string_view extra_name, std::string_view extra_value, double& sort_value) {
    sort_key_ = sort_key;
    extra_name_ = extra_name;
    extra_value_ = extra_value;
    skip_space();
    if (p_ == end_ || *p_ != '{') return false;
    if (!object_out()) return false;
    skip_space();
    if (p_ != end_) return false;
    sort_value = sort_value_;
    return true;
  }

 private:
  bool value_out() {
    last_number_ = false;
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return object_out();
      case '[':
        return array_out();
      case '"':
        b_.text.clear();
        if (!string(b_.text)) return false;
        append_escaped(out_, b_.text);
        return true;
      case 't':
        out_ += "true";
        return literal("true");
      case 'f':
        out_ += "false";
        return literal("false");
      case 'n':
        out_ += "null";
        return literal("null");
      default: {
        Json n;  // a number holds no heap memory
        if (!number(n)) return false;
        std::array<char, 64> buf{};
        char* end;
        if (n.is_number_float())
          end = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), n.get<double>());
        else if (n.is_number_unsigned())
          end = std::to_chars(buf.data(), buf.data() + buf.size(), n.get<std::uint64_t>()).ptr;
        else
          end = std::to_chars(buf.data(), buf.data() + buf.size(), n.get<std::int64_t>()).ptr;
        out_.append(buf.data(), end);
        last_number_ = true;
        number_ = n.get<double>();
        return true;
      }
    }
  }

  // An object's key: a view of the text itself when it holds no escapes (which always shorten it).
  bool key_in(std::string_view& key) {
    const char* open = p_;
    b_.text.clear();
    if (!string(b_.text)) return false;
    std::string_view raw(open + 1, static_cast<std::size_t>(p_ - open - 2));
    key = raw.size() == b_.text.size() ? raw : std::string_view(b_.keys.emplace_back(b_.text));
    return true;
  }

  bool object_out() {
    if (++depth_ > kMaxDepth) return false;
    ++p_;
    const std::size_t start = out_.size();
    auto& members = b_.levels[static_cast<std::size_t>(depth_)];
    members.clear();
    skip_space();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
    } else {
      for (;;) {
        if (p_ == end_ || *p_ != '"') return false;
        std::string_view key;
        if (!key_in(key)) return false;
        skip_space();
        if (p_ == end_ || *p_ != ':') return false;
        ++p_;
        skip_space();
        const std::size_t begin = out_.size();
        if (!value_out()) return false;
        members.push_back({key, begin, out_.size()});
        if (depth_ == 1 && sort_key_ && key == sort_key_) sort_value_ = last_number_ ? number_ : 0.0;
        skip_space();
        if (p_ == end_) return false;
        if (*p_ == ',') {
          ++p_;
          skip_space();
          continue;
        }
        if (*p_ != '}') return false;
        ++p_;
        break;
      }
    }
    if (depth_ == 1 && !extra_name_.empty()) {
      const std::size_t begin = out_.size();
      append_escaped(out_, extra_value_);
      members.push_back({extra_name_, begin, out_.size()});
      if (sort_key_ && extra_name_ == sort_key_) sort_value_ = 0.0;
    }
    --depth_;
    sort_members(members);
    auto& joined = b_.joined;
    joined.clear();
    joined.push_back('{');
    bool first = true;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;  // the last one counts
      if (!first) joined.push_back(',');
      first = false;
      append_escaped(joined, members[i].key);
      joined.push_back(':');
      joined.append(out_, members[i].begin, members[i].end - members[i].begin);
    }
    joined.push_back('}');
    out_.resize(start);
    out_ += joined;
    last_number_ = false;
    return true;
  }

  // Stable, so that of repeated names the last read stays last; small objects without the merge buffer.
  static void sort_members(std::vector<Member>& m) {
    auto less = [](const Member& a, const Member& b) { return a.key < b.key; };
    if (m.size() > 32) {
      std::stable_sort(m.begin(), m.end(), less);
      return;
    }
    for (std::size_t i = 1; i < m.size(); ++i) {
      Member x = m[i];
      std::size_t j = i;
      for (; j > 0 && less(x, m[j - 1]); --j) m[j] = m[j - 1];
      m[j] = x;
    }
  }

  bool array_out() {
    if (++depth_ > kMaxDepth) return false;
    ++p_;
    out_.push_back('[');
    skip_space();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
    } else {
      for (;;) {
        if (!value_out()) return false;
        skip_space();
        if (p_ == end_) return false;
        if (*p_ == ',') {
          ++p_;
          skip_space();
          out_.push_back(',');
          continue;
        }
        if (*p_ != ']') return false;
        ++p_;
        break;
      }
    }
    --depth_;
    out_.push_back(']');
    last_number_ = false;
    return true;
  }

  std::string& out_;
  CompactBuffers& b_;
  const char* sort_key_ = nullptr;
  std::string_view extra_name_, extra_value_;
  double sort_value_ = 0.0;
  bool last_number_ = false;
  double number_ = 0.0;
};

}  // namespace

std::optional<Json> parse_json_text(std::string_view text) {
  return JsonReader(text).read();
}

struct CompactJsonList::Encoder {
  CompactBuffers buffers;
};

namespace {
// A listing's records before they are put in order. Kept per thread between listings: a buffer of many
// megabytes allocated afresh would be paged in anew on every call.
std::string& thread_records_buffer() {
  thread_local std::string buffer;
  return buffer;
}
}  // namespace

CompactJsonList::CompactJsonList() : encoder_(std::make_unique<Encoder>()), records_(thread_records_buffer()) {
  records_.clear();
}
CompactJsonList::~CompactJsonList() {
  records_.clear();
}

bool CompactJsonList::add(std::string_view text, const char* sort_key, std::string_view extra_name,
                          std::string_view extra_value) {
  const std::size_t begin = records_.size();
  encoder_->buffers.keys.clear();
  double key = 0.0;
  CompactWriter writer(text, records_, encoder_->buffers);
  if (!writer.record(sort_key, extra_name, extra_value, key)) {
    records_.resize(begin);
    return false;
  }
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

// A folder's identity and last change. Entries come and go only by renames and deletions, which move it, so
// while it stands still (and was settled when an index was made) the index holds what the files hold.
struct Stamp {
  std::uint64_t dev = 0, ino = 0, size = 0;
  std::int64_t mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0;
  bool operator==(const Stamp&) const = default;
};

Stamp stamp_of(const struct stat& st) {
  return Stamp{static_cast<std::uint64_t>(st.st_dev),
               static_cast<std::uint64_t>(st.st_ino),
               static_cast<std::uint64_t>(st.st_size),
               st.st_mtim.tv_sec,
               st.st_mtim.tv_nsec,
               st.st_ctim.tv_sec,
               st.st_ctim.tv_nsec};
}

// File systems stamp changes from a coarse clock, so a change made just after a stamp was read can leave the
// stamp as it was. A folder's stamp is trusted only once the clock has moved well past it, and a file's text
// only when the file's last change came well before it was read.
std::atomic<std::int64_t> settle_ns{2'000'000'000};

std::int64_t now_ns() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The last change of a file or folder: its status-change time, which moves with every change of content, name
// or links and cannot be set back.
std::int64_t changed_ns(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
}

struct IndexEntry {
  std::string name;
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
  Stamp folder;                     // taken before its entries were listed
  bool settled = false;             // the folder's stamp was settled when the index was made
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

constexpr std::string_view kIndexMagic = "kelm-folder-index/1\n";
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
  put_raw(out, index.folder);
  put_raw(out, static_cast<std::uint32_t>(index.entries.size()));
  for (const auto& e : index.entries) {
    put_text(out, e.name);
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
  if (!in.text(index->id) || index->id != id || !in.raw(index->folder) || !in.raw(count)) return nullptr;
  for (std::uint32_t i = 0; i < count; ++i) {
    IndexEntry e;
    if (!in.text(e.name) || !in.raw(e.read_at) || !in.flag(e.listed) || !in.raw(e.key) || !in.text(e.text))
      return nullptr;
    index->bytes += entry_bytes(e);
    index->entries.push_back(std::move(e));
  }
  if (!in.done()) return nullptr;
  index->settled = true;  // only settled indexes are saved
  ++counts().index_loaded;
  return index;
}

}  // namespace

void list_record_folder(CompactJsonList& list, const fs::path& dir, bool (*is_record_name)(std::string_view),
                        const char* sort_key, std::string_view extra_name, std::string_view extra_value,
                        const std::optional<fs::path>& cache) {
  // Read before anything of the folder: whatever changes in it from here on is stamped later than this.
  const std::int64_t now = now_ns();
  OpenFolder folder(dir);
  struct stat st {};
  if (!folder.is_open() || ::fstat(folder.fd(), &st) != 0) return;
  const Stamp stamp = stamp_of(st);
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
  if (known && known->settled && known->folder == stamp) {
    ++counts().from_index;
    for (const auto& e : known->entries)
      if (e.listed) list.add_written(e.text, e.key);
    return;
  }

  std::unordered_map<std::string_view, const IndexEntry*> by_name;
  if (known)
    for (const auto& e : known->entries) by_name.emplace(e.name, &e);
  auto fresh = std::make_shared<FolderIndex>();
  fresh->id = std::move(id);
  fresh->folder = stamp;
  const std::int64_t settle = settle_ns.load();
  fresh->settled = changed_ns(st) < now - settle;
  std::string buffer;
  for (const auto& entry : folder.entries()) {
    if (!is_record_name(entry.name)) continue;
    IndexEntry e;
    e.name = entry.name;
    bool known_as_is = false;
    if (auto it = by_name.find(e.name); it != by_name.end()) {
      // A file whose last change came well before it was read still holds what was read.
      struct stat fst {};
      if (::fstatat(folder.fd(), entry.name.c_str(), &fst, 0) != 0) continue;  // gone since the listing
      const IndexEntry& was = *it->second;
      if (changed_ns(fst) < was.read_at - settle) {
        known_as_is = true;
        e = was;
        if (e.listed) list.add_written(e.text, e.key);
      }
    }
    if (!known_as_is) {
      auto text = folder.read(entry, buffer);
      ++counts().files_read;
      e.read_at = now;
      if (text && list.add(*text, sort_key, extra_name, extra_value)) {
        e.listed = true;
        e.key = list.last_key();
        e.text = list.last_written();
      }
    }
    fresh->bytes += entry_bytes(e);
    fresh->entries.push_back(std::move(e));
  }
  if (cache && fresh->settled) save_index(*cache, *fresh);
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

std::expected<void, std::string> remove_file_if_there(const fs::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return std::unexpected(io_error_text(errno));
}

Answer null_or_error(std::expected<void, std::string> r) {
  if (!r) return std::unexpected(r.error());
  return Json(nullptr);
}

// ---- Companion pages --------------------------------------------------------------------------------------

namespace {

bool digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The text as a JSON object whose `member` is the string `expected`.
bool names_itself(std::string_view json, const char* member, std::string_view expected) {
  auto v = parse_json_text(json);
  if (!v || !v->is_object()) return false;
  auto it = v->find(member);
  return it != v->end() && it->is_string() && it->get_ref<const std::string&>() == expected;
}

struct Named {
  std::string name;
  Json value;
};

Json sorted_by_name(std::vector<Named> pages) {
  std::sort(pages.begin(), pages.end(), [](const Named& a, const Named& b) { return a.name < b.name; });
  Json out = Json::array();
  for (auto& p : pages) out.push_back(std::move(p.value));
  return out;
}

}  // namespace

bool is_week_name(std::string_view week) {
  if (week.size() != 8 || !digits(week.substr(0, 4)) || week.substr(4, 2) != "-W" || !digits(week.substr(6, 2)))
    return false;
  int n = (week[6] - '0') * 10 + (week[7] - '0');
  return n >= 1 && n <= 53;
}

bool is_page_key(std::string_view key) {
  return is_safe_name(key, "-") && key.back() != '-';
}

std::expected<void, std::string> qovi_save(const StoreScope& s, std::string_view user, std::string_view week,
                                           std::string_view json) {
  auto dir = qovi_user_dir(s, user);
  if (!dir) return std::unexpected(dir.error());
  if (!is_week_name(week)) return std::unexpected(std::string("not a week"));
  if (json.size() > kPageLimit) return std::unexpected(std::string("this page is too large to keep"));
  if (!names_itself(json, "week", week)) return std::unexpected(std::string("not a page"));
  return write_file_atomically(*dir / (std::string(week) + ".json"), json);
}

Json qovi_pages(const StoreScope& s, std::string_view user) {
  auto dir = qovi_user_dir(s, user);
  if (!dir) return Json::array();
  OpenFolder folder(*dir);
  std::vector<Named> pages;
  std::string buffer;
  for (auto& entry : folder.entries()) {
    const std::string& name = entry.name;
    if (name.size() != 13 || !name.ends_with(".json") || !is_week_name(std::string_view(name).substr(0, 8))) continue;
    auto text = folder.read(entry, buffer);
    if (!text) continue;
    auto v = parse_json_text(*text);
    if (!v || !v->is_object()) continue;
    pages.push_back({std::move(entry.name), std::move(*v)});
  }
  return sorted_by_name(std::move(pages));
}

std::expected<void, std::string> qovi_forget_week(const StoreScope& s, std::string_view user, std::string_view week) {
  if (!is_week_name(week)) return std::unexpected(std::string("not a week"));
  auto dir = qovi_user_dir(s, user);
  if (!dir) return std::unexpected(dir.error());
  return remove_file_if_there(*dir / (std::string(week) + ".json"));
}

std::expected<void, std::string> qovi_forget_all(const StoreScope& s, std::string_view user) {
  auto root = qovi_root_dir(s);
  if (!root) return std::unexpected(std::string(kNoDataFolder));
  auto dir = qovi_person_dir(*root, s.env, user);
  if (!dir) return std::unexpected(dir.error());
  std::error_code ec;
  fs::remove_all(*dir, ec);  // removes links inside, never what they point at
  if (ec) return std::unexpected(io_error_text(ec.value()));
  return {};
}

std::expected<void, std::string> qovi_item_save(const StoreScope& s, std::string_view user, std::string_view kind,
                                                std::string_view key, std::string_view json) {
  auto dir = qovi_kind_dir(s, user, kind);
  if (!dir) return std::unexpected(dir.error());
  if (!is_page_key(key)) return std::unexpected(std::string("not a name"));
  if (json.size() > kPageLimit) return std::unexpected(std::string("this page is too large to keep"));
  if (!names_itself(json, "key", key)) return std::unexpected(std::string("not a page"));
  return write_file_atomically(*dir / (std::string(key) + ".json"), json);
}

std::expected<Json, std::string> qovi_items(const StoreScope& s, std::string_view user, std::string_view kind) {
  auto dir = qovi_kind_dir(s, user, kind);
  if (!dir) return std::unexpected(dir.error());
  OpenFolder folder(*dir);
  std::vector<Named> pages;
  std::string buffer;
  for (const auto& entry : folder.entries()) {
    const std::string& name = entry.name;
    if (name.size() < 5 || !name.ends_with(".json")) continue;
    std::string stem = name.substr(0, name.size() - 5);
    if (!is_page_key(stem)) continue;
    auto text = folder.read(entry, buffer);
    if (!text) continue;
    auto v = parse_json_text(*text);
    if (!v || !v->is_object()) continue;
    auto k = v->find("key");
    if (k == v->end() || !k->is_string() || k->get_ref<const std::string&>() != stem) continue;
    pages.push_back({std::move(stem), std::move(*v)});
  }
  return sorted_by_name(std::move(pages));
}

std::expected<void, std::string> qovi_item_forget(const StoreScope& s, std::string_view user, std::string_view kind,
                                                  std::string_view key) {
  auto dir = qovi_kind_dir(s, user, kind);
  if (!dir) return std::unexpected(dir.error());
  if (!is_page_key(key)) return std::unexpected(std::string("not a name"));
  return remove_file_if_there(*dir / (std::string(key) + ".json"));
}

Json qovi_moments(const StoreScope& s, std::string_view user) {
  Json out = Json::object();
  out["env"] = s.env;
  out["user"] = std::string(user);
  Json& moments = out["moments"] = Json::array();
  auto root = caught_root_dir(s);
  if (!root || !is_safe_env_id(s.env) || !is_safe_user_name(user)) return out;
  fs::path person = *root / s.env / user;
  auto rooms = list_folder(person);
  if (!rooms) return out;
  for (const auto& room : *rooms) {
    if (!is_room_name(room)) continue;
    // A plain file named like a room lists as nothing.
    for (auto& m : read_moments(person / room)) {
      m["room"] = room;
      moments.push_back(std::move(m));
    }
  }
  return out;
}

// ---- Commands ---------------------------------------------------------------------------------------------

namespace {

using Work = std::function<Answer(const StoreScope&, const std::string& user)>;

// Callers name `work` before the co_await: g++ 12 destroys a lambda made inside a co_await expression twice.
// The shared shape of every companion command once its arguments are read: the signed-in person first
// (nothing is touched without one), then the file work on the blocking pool.
rt::Awaitable<Answer> for_signed_in(const Call& call, Studio& studio, Work work) {
  auto who = co_await qovi_who(call, studio);
  if (!who) co_return std::unexpected(who.error());
  std::function<Answer()> job = [who = std::move(*who), work = std::move(work)]() -> Answer {
    return work(live_store_scope(who.env), who.user);
  };
  co_return co_await run_blocking<Json>(std::move(job), call.cmd);
}

// Registers a companion command: the `Studio` state, then its string arguments in order, then `work` for the
// signed-in person.
template <class... T>
void register_person_task(
    Commands& c, std::string name, std::type_identity_t<std::array<const char*, sizeof...(T)>> keys,
    std::type_identity_t<std::function<Answer(const StoreScope&, const std::string& user, const T&...)>> work) {
  c.task(std::move(name), [keys, work](Call call) -> rt::Awaitable<Answer> {
    auto studio = state<Studio>(call, "studio");
    if (!studio) co_return std::unexpected(studio.error());
    auto a = std::apply([&](auto... k) { return args::read_all<T...>(call, k...); }, keys);
    if (!a) co_return std::unexpected(a.error());
    Work bound = [values = std::move(*a), work](const StoreScope& s, const std::string& user) {
      return std::apply([&](const auto&... v) { return work(s, user, v...); }, values);
    };
    co_return co_await for_signed_in(call, **studio, std::move(bound));
  });
}

}  // namespace

void register_qovi_commands(Commands& c) {
  using S = std::string;
  using Scope = const StoreScope&;
  register_person_task<>(c, "qovi_pages", {}, [](Scope s, const S& user) -> Answer { return qovi_pages(s, user); });
  register_person_task<S, S>(c, "qovi_save", {"week", "json"},
                             [](Scope s, const S& user, const S& week, const S& json) {
                               return null_or_error(qovi_save(s, user, week, json));
                             });
  register_person_task<S>(c, "qovi_forget_week", {"week"}, [](Scope s, const S& user, const S& week) {
    return null_or_error(qovi_forget_week(s, user, week));
  });
  register_person_task<>(c, "qovi_forget_all", {},
                         [](Scope s, const S& user) { return null_or_error(qovi_forget_all(s, user)); });
  register_person_task<S, S, S>(c, "qovi_item_save", {"kind", "key", "json"},
                                [](Scope s, const S& user, const S& kind, const S& key, const S& json) {
                                  return null_or_error(qovi_item_save(s, user, kind, key, json));
                                });
  register_person_task<S>(c, "qovi_items", {"kind"},
                          [](Scope s, const S& user, const S& kind) { return qovi_items(s, user, kind); });
  register_person_task<S, S>(c, "qovi_item_forget", {"kind", "key"},
                             [](Scope s, const S& user, const S& kind, const S& key) {
                               return null_or_error(qovi_item_forget(s, user, kind, key));
                             });
  register_person_task<>(c, "qovi_moments", {}, [](Scope s, const S& user) -> Answer { return qovi_moments(s, user); });
}

}  // namespace kelm
