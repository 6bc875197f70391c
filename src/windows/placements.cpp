/*
 * Remembers window placements per monitor arrangement and puts the studio window back at start.
 * The monitors' areas and scales form a key; a Saved maps such keys to placements and names the
 * last one used, and clamp_placement fits an entry to the monitors present now. Restoring reads
 * the file, installs the store, then sizes, places and shows the window. Later move and resize
 * events update the store and raise a dirty flag, which a background thread turns into a file
 * write. Panel windows have a second store with its own flag and file, read on first use.
 */
#include "windows/placements.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <thread>

#include "core/files.h"
#include "core/guarded.h"
#include "core/watchdog.h"
#include "platform/main_thread.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/try.h"
#include "windows/panel_windows.h"

namespace kelm {
namespace fs = std::filesystem;
using std::chrono::milliseconds;

// ---- Placements -------------------------------------------------------------------------------------------------

namespace {

// Round half away from zero, brought into the unsigned 32-bit range (NaN gives 0).
std::uint32_t round_u32(double v) {
  // NaN has to leave first: it fails both comparisons below and would reach the cast, which is
  // undefined for values outside the target's range.
  if (std::isnan(v)) return 0;
  double r = std::round(v);
  if (r <= 0) return 0;
  if (r >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(r);
}

// Ranges that touch or lie apart give 0. For 0 to 100 and 60 to 200 the result is min(100, 200) -
// max(0, 60) = 40.
std::int64_t overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
  return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

// The left edge is widened to 64 bits before the width is added, as a 32-bit sum could overflow.
std::int64_t h_overlap(const PlacementRect& r, const MonitorArea& m) {
  return overlap(r.x, std::int64_t{r.x} + r.w, m.x, std::int64_t{m.x} + m.w);
}
std::int64_t v_overlap(const PlacementRect& r, const MonitorArea& m) {
  return overlap(r.y, std::int64_t{r.y} + r.h, m.y, std::int64_t{m.y} + m.h);
}

// The size limited to the work area but not below the minimum at its scale, centred in it.
PlacementRect size_and_centre(const MonitorArea& p, std::uint32_t want_w, std::uint32_t want_h, std::uint32_t min_w,
                              std::uint32_t min_h) {
  // Example: a 1920x1040 area at scale 1.5, wanted 1000x600, minimum 960x620. The scaled minimum
  // is 1440x930, so the size becomes 1440x930 at offset 240,55. If the area is smaller than the
  // minimum, the area wins; w and h therefore never exceed it, and the unsigned subtractions below
  // cannot wrap.
  std::uint32_t mw = round_u32(min_w * p.scale), mh = round_u32(min_h * p.scale);
  std::uint32_t w = std::max(std::min(mw, p.w), std::min(want_w, p.w));
  std::uint32_t h = std::max(std::min(mh, p.h), std::min(want_h, p.h));
  auto x = static_cast<std::int32_t>(p.x + static_cast<std::int32_t>(p.w - w) / 2);
  auto y = static_cast<std::int32_t>(p.y + static_cast<std::int32_t>(p.h - h) / 2);
  return {x, y, w, h};
}

}  // namespace

std::string setup_key(const std::vector<MonitorArea>& monitors) {
  std::vector<std::string> parts;
  for (const auto& m : monitors) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%d,%d,%ux%u@%.2f", m.x, m.y, m.w, m.h, m.scale);
    parts.emplace_back(buf);
  }
  std::sort(parts.begin(), parts.end());
  std::string key;
  for (std::size_t i = 0; i < parts.size(); ++i) key += (i ? ";" : "") + parts[i];
  return key;
}

std::vector<MonitorArea> list_monitors(const std::optional<std::vector<DisplayInfo>>& displays,
                                       const std::optional<DisplayInfo>& primary) {
  std::vector<MonitorArea> out;
  // An unanswered display query gives an empty list, for which clamp_placement returns no
  // placement.
  if (!displays) return out;
  for (const auto& d : *displays) {
    MonitorArea m = d.work;
    // The primary is recognised by its full bounds, not its work area. Displays with identical
    // bounds are all marked; clamp_placement takes the first.
    m.primary = primary && d.x == primary->x && d.y == primary->y && d.w == primary->w && d.h == primary->h;
    out.push_back(m);
  }
  return out;
}

void remember_placement(Saved& saved, const std::string& key, const Placement& placement) {
  saved.setups[key] = placement;
  saved.last = key;
  // The entry dropped is the first in the map's order, not the oldest, and the key just written is
  // spared so that `last` still names an entry. It is a loop because a Saved read from a file may
  // hold far more than the limit.
  while (saved.setups.size() > kMaxSetups) {
    auto victim = saved.setups.begin();
    if (victim->first == key) ++victim;
    saved.setups.erase(victim);
  }
}

// Tries three sources in turn: the entry for exactly these monitors, the entry of the last
// arrangement rescaled to the primary monitor, and the default size centred on the primary.
// Without monitors there is nothing to fit to, and the result is empty.
std::optional<Placement> clamp_placement(const Saved& saved, const std::vector<MonitorArea>& monitors,
                                         std::uint32_t default_w, std::uint32_t default_h, std::uint32_t min_w,
                                         std::uint32_t min_h) {
  if (monitors.empty()) return std::nullopt;
  const MonitorArea* primary = &monitors.front();
  for (const auto& m : monitors)
    if (m.primary) {
      primary = &m;
      break;
    }
  std::string key = setup_key(monitors);
  if (auto it = saved.setups.find(key); it != saved.setups.end()) {
    const Placement& p = it->second;
    const MonitorArea* best = nullptr;
    std::int64_t best_area = 0;
    for (const auto& m : monitors) {
      PlacementRect band = p.rect;
      // A monitor counts only if it shows at least 160 pixels of the width and the whole top strip
      // of 40; smaller windows need only their own size. A window at y = -10 on a monitor starting
      // at 0 has 30 of its 40 strip pixels showing and fails, however much of its body is visible.
      band.h = std::min<std::uint32_t>(p.rect.h, 40);
      bool shows = h_overlap(p.rect, m) >= std::min<std::int64_t>(p.rect.w, 160) &&
                   v_overlap(band, m) >= std::min<std::int64_t>(p.rect.h, 40);
      if (!shows) continue;
      std::int64_t area = h_overlap(p.rect, m) * v_overlap(p.rect, m);
      // Among the monitors that show the window, the largest visible area wins; on a tie the later
      // one does.
      if (!best || area >= best_area) {
        best = &m;
        best_area = area;
      }
    }
    // The arrangement is unchanged, so the saved size needs no rescaling, only a new position.
    if (!best) return Placement{size_and_centre(*primary, p.rect.w, p.rect.h, min_w, min_h), p.maximized, p.fullscreen};
    const MonitorArea& m = *best;
    std::uint32_t mw = round_u32(min_w * m.scale), mh = round_u32(min_h * m.scale);
    std::uint32_t w = std::max(std::min(mw, m.w), std::min(p.rect.w, m.w));
    std::uint32_t h = std::max(std::min(mh, m.h), std::min(p.rect.h, m.h));
    // A size that needs no change keeps its saved position, even when the window hangs partly over
    // an edge. Only a resized window is pulled inside.
    if (w == p.rect.w && h == p.rect.h) return p;
    // The upper bound is not below the lower one because w is at most m.w, as std::clamp requires.
    // A window 1500 wide at x = 300 on a monitor 1280 wide from 0 becomes 1280 wide at x = 0.
    auto x =
        std::clamp<std::int32_t>(p.rect.x, m.x, static_cast<std::int32_t>(m.x + static_cast<std::int32_t>(m.w - w)));
    auto y =
        std::clamp<std::int32_t>(p.rect.y, m.y, static_cast<std::int32_t>(m.y + static_cast<std::int32_t>(m.h - h)));
    return Placement{{x, y, w, h}, p.maximized, p.fullscreen};
  }
  if (saved.last) {
    // A file can name a last arrangement that has no entry; the default size below then applies.
    if (auto it = saved.setups.find(*saved.last); it != saved.setups.end()) {
      const Placement& p = it->second;
      std::string_view seg = *saved.last;
      seg = seg.substr(0, seg.find(';'));
      if (auto at = seg.rfind('@'); at != std::string_view::npos) seg.remove_prefix(at + 1);
      double s0 = primary->scale;
      std::string text(seg);
      char* end = nullptr;
      double parsed = std::strtod(text.c_str(), &end);
      // The whole text must be a number. strtod skips leading blanks, hence the extra test.
      // Otherwise s0 stays the primary's scale and the ratio is 1.
      if (!text.empty() && end == text.c_str() + text.size() && !std::isspace(static_cast<unsigned char>(text[0])))
        s0 = parsed;
      double ratio = primary->scale / s0;
      auto r = size_and_centre(*primary, round_u32(p.rect.w * ratio), round_u32(p.rect.h * ratio), min_w, min_h);
      // Maximized carries over to an arrangement not seen before; fullscreen does not.
      return Placement{r, p.maximized, false};
    }
  }
  return Placement{size_and_centre(*primary, round_u32(default_w * primary->scale),
                                   round_u32(default_h * primary->scale), min_w, min_h),
                   false, false};
}

// The size must reach the full area, while the position may be off by up to 32 pixels on each
// axis. A 1920 wide window at x = -8 on a 1920 wide monitor overlaps 1912, and 1912 + 32 passes.
bool fills_a_display(const PlacementRect& r, const std::vector<MonitorArea>& monitors) {
  for (const auto& m : monitors)
    if (r.w >= m.w && r.h >= m.h && h_overlap(r, m) + 32 >= m.w && v_overlap(r, m) + 32 >= m.h) return true;
  return false;
}

// ---- Files ------------------------------------------------------------------------------------------------------

namespace {

// Tells the parser callback which kind of object it is in, as a repeated member is refused in some
// kinds and allowed in others.
enum class Node { saved, setups, placement, rect, panels, ignored };

Node child_of(Node parent, const std::string& key) {
  switch (parent) {
    case Node::saved:
      return key == "setups" ? Node::setups : Node::ignored;
    case Node::setups:
      return Node::placement;
    case Node::placement:
      return key == "rect" ? Node::rect : Node::ignored;
    case Node::panels:
      // The panels document is a map from panel key to the same structure the studio's file has at
      // its root.
      return Node::saved;
    default:
      return Node::ignored;
  }
}

// Parses the document, refusing a member given twice in a Saved, Placement or Rect object (a map's repeated key
// keeps its later value, as the parser does).
std::expected<Json, std::string> parse_placements(std::string_view bytes, Node root) {
  struct Frame {
    Node node;
    std::set<std::string> seen;
    std::string key;
  };
  std::vector<Frame> stack;
  bool repeated = false;
  Json::parser_callback_t cb = [&](int, Json::parse_event_t ev, Json& parsed) {
    using enum Json::parse_event_t;
    // Arrays get a frame too, so that each end event pops the frame its start pushed. Whatever
    // lies inside an array or an ignored member is ignored as well.
    if (ev == object_start || ev == array_start) {
      Node n = Node::ignored;
      if (stack.empty())
        n = root;
      else if (ev == object_start && stack.back().node != Node::ignored)
        n = child_of(stack.back().node, stack.back().key);
      stack.push_back({n, {}, {}});
    } else if (ev == object_end || ev == array_end) {
      if (!stack.empty()) stack.pop_back();
    } else if (ev == key && !stack.empty()) {
      auto& top = stack.back();
      // The key event comes before the value's own events, so child_of can tell from this key what
      // the next object is.
      top.key = parsed.get<std::string>();
      bool record = top.node == Node::saved || top.node == Node::placement || top.node == Node::rect;
      if (record && !top.seen.insert(top.key).second) repeated = true;
    }
    return true;
  };
  try {
    Json j = Json::parse(bytes, cb);
    // Repeats are only noted during parsing and reported here, so a syntax error takes precedence.
    if (repeated) return std::unexpected(std::string("a member is given twice"));
    return j;
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

template <class T>
std::expected<T, std::string> integer(const Json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end()) return std::unexpected(std::string("missing ") + key);
  // A number written as 3.0 is a float to the parser and is refused.
  if (!it->is_number_integer()) return std::unexpected(std::string("not an integer: ") + key);
  // Unsigned values are compared as such because one above the signed 64-bit range would change in
  // the signed branch. For a 32-bit unsigned field, 5000000000 is refused here and -1 falls to the
  // signed branch, where it is below the minimum of 0.
  if (it->is_number_unsigned()) {
    auto v = it->get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
      return std::unexpected(std::string("out of range"));
    return static_cast<T>(v);
  }
  auto v = it->get<std::int64_t>();
  if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
    return std::unexpected(std::string("out of range"));
  return static_cast<T>(v);
}

std::expected<bool, std::string> flag(const Json& o, const char* key) {
  auto it = o.find(key);
  // A missing flag counts as false, but a null one is refused.
  if (it == o.end()) return false;
  if (!it->is_boolean()) return std::unexpected(std::string("not a flag: ") + key);
  return it->get<bool>();
}

// The error of the first value that failed, in the order given.
template <class... T>
std::optional<std::string> first_fault(const std::expected<T, std::string>&... values) {
  std::optional<std::string> fault;
  ((fault || values ? void() : void(fault = values.error())), ...);
  return fault;
}

// Either the whole document is accepted or none of it: one faulty placement refuses all. "setups"
// and "last" may be missing, and a null "last" counts as missing.
std::expected<Saved, std::string> saved_from(const Json& j) {
  if (!j.is_object()) return std::unexpected(std::string("not an object"));
  Saved s;
  if (auto setups = j.find("setups"); setups != j.end()) {
    if (!setups->is_object()) return std::unexpected(std::string("setups is not an object"));
    for (const auto& [key, p] : setups->items()) {
      if (!p.is_object()) return std::unexpected(std::string("placement is not an object"));
      auto rect = p.find("rect");
      if (rect == p.end() || !rect->is_object()) return std::unexpected(std::string("missing rect"));
      auto x = integer<std::int32_t>(*rect, "x");
      auto y = integer<std::int32_t>(*rect, "y");
      auto w = integer<std::uint32_t>(*rect, "w");
      auto h = integer<std::uint32_t>(*rect, "h");
      auto max = flag(p, "maximized");
      auto full = flag(p, "fullscreen");
      if (auto fault = first_fault(x, y, w, h, max, full)) return std::unexpected(std::move(*fault));
      s.setups[key] = Placement{{*x, *y, *w, *h}, *max, *full};
    }
  }
  if (auto last = j.find("last"); last != j.end() && !last->is_null()) {
    if (!last->is_string()) return std::unexpected(std::string("last is not a string"));
    s.last = last->get<std::string>();
  }
  return s;
}

std::optional<std::string> read_whole(const std::expected<fs::path, std::string>& path) {
  if (!path) return std::nullopt;
  return read_whole_file(*path);
}

}  // namespace

std::expected<Saved, std::string> read_window_state(std::string_view bytes) {
  auto j = TRY(parse_placements(bytes, Node::saved));
  return saved_from(j);
}

std::expected<PanelPlacements, std::string> read_panel_windows(std::string_view bytes) {
  auto j = TRY(parse_placements(bytes, Node::panels));
  if (!j.is_object()) return std::unexpected(std::string("not an object"));
  PanelPlacements out;
  for (const auto& [key, value] : j.items()) {
    // A fault in one panel's entry refuses the entries of all panels.
    out[key] = TRY(saved_from(value));
  }
  return out;
}

void to_json(OrderedJson& j, const PlacementRect& r) { j = {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}}; }

void to_json(OrderedJson& j, const Placement& p) {
  j = {{"rect", p.rect}, {"maximized", p.maximized}, {"fullscreen", p.fullscreen}};
}

void to_json(OrderedJson& j, const Saved& s) {
  // An absent `last` is written as null, which saved_from reads back as absent.
  j = {{"setups", s.setups}, {"last", or_null(s.last)}};
}

OrderedJson write_placements_json(const Saved& saved) { return saved; }

std::string window_state_text(const Saved& saved) {
  // The replace handler puts a substitute for invalid UTF-8 in a key; the default handler would
  // throw.
  return write_placements_json(saved).dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string panel_windows_text(const PanelPlacements& panels) {
  // Starts as an object so that no panels are written as {}; a default value would be written as
  // null, which read_panel_windows refuses.
  OrderedJson out = OrderedJson::object();
  for (const auto& [key, saved] : panels) out[key] = write_placements_json(saved);
  return out.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::expected<fs::path, std::string> window_state_path() {
  auto dir = paths::app_config_dir();
  if (!dir) return std::unexpected(std::string("no configuration folder on this computer"));
  return *dir / "window-state.json";
}

std::expected<fs::path, std::string> panel_windows_path() {
  auto dir = paths::app_config_dir();
  if (!dir) return std::unexpected(std::string("no configuration folder on this computer"));
  return *dir / "panel-windows.json";
}

// ---- Stores -----------------------------------------------------------------------------------------------------

namespace {

// Empty until restore_studio_placement installs what it read, or the first recorded placement
// creates it.
Guarded<std::optional<Saved>> window_state;
std::atomic<bool> window_state_dirty{false};

// Read from panel-windows.json on first use.
Guarded<std::optional<PanelPlacements>> panel_placements;
std::atomic<bool> panel_dirty{false};

}  // namespace

void install_window_state(Saved saved) {
  // The dirty flag stays as it is, since what was just read need not be written back.
  window_state.set(std::move(saved));
}

std::optional<Saved> window_state_snapshot() {
  return window_state.get();
}

// Only a normal window has its rectangle stored. A maximized, fullscreen or display-filling one
// keeps the rectangle stored earlier and updates just the flags, so that leaving that state after
// a restart leads back to the normal size.
void record_studio_placement(WindowOps& window) {
  KELM_ASSERT_MAIN_THREAD();
  // Every question is answered before the store's lock is taken.
  if (window.is_minimized().value_or(false)) return;
  bool maximized = window.is_maximized().value_or(false);
  bool fullscreen = window.is_fullscreen().value_or(false);
  std::vector<MonitorArea> monitors = window.monitors();
  std::string key = setup_key(monitors);
  auto pos = window.outer_position();
  auto size = window.inner_size();
  if (!pos || !size) return;
  // Outer position and inner size are paired on purpose: restoring sets the same two quantities,
  // so the window does not grow by its frame at each start.
  PlacementRect rect{pos->first, pos->second, size->first, size->second};
  bool fills = fills_a_display(rect, monitors);
  window_state.with([&](std::optional<Saved>& state) {
    if (!state) state = Saved{};
    if (!maximized && !fullscreen && !fills) {
      remember_placement(*state, key, Placement{rect, false, false});
    } else {
      auto it = state->setups.find(key);
      // Without an earlier normal rectangle there is nothing to return to, so nothing is recorded
      // and the dirty flag is not raised.
      if (it == state->setups.end()) return;
      remember_placement(*state, key, Placement{it->second.rect, maximized, fullscreen});
    }
    window_state_dirty.store(true);
  });
}

bool save_window_state_if_dirty() {
  // The flag is cleared before the copy is taken. A change arriving in between raises it again and
  // is written next time; clearing it afterwards would lose that change. Of two callers at once,
  // one gets true and writes.
  if (!window_state_dirty.exchange(false)) return false;
  std::optional<Saved> copy = window_state_snapshot();
  if (!copy) return false;
  auto path = window_state_path();
  if (!path) return false;
  return write_file_atomically(*path, window_state_text(*copy)).has_value();
}

// Never returns, so it needs a thread of its own.
void window_state_saver(milliseconds period) {
  for (;;) {
    std::this_thread::sleep_for(period);
    save_window_state_if_dirty();
  }
}

// `work` runs inside the store's guard and must not keep the reference it gets. A missing or
// refused file gives an empty set. Changes are saved only if the caller also calls
// mark_panel_placements_dirty.
void with_panel_placements(const std::function<void(PanelPlacements&)>& work) {
  panel_placements.with([&](std::optional<PanelPlacements>& placements) {
    if (!placements) {
      auto text = read_whole(panel_windows_path());
      auto read = text ? read_panel_windows(*text) : std::unexpected(std::string());
      placements = read ? std::move(*read) : PanelPlacements{};
    }
    work(*placements);
  });
}

void mark_panel_placements_dirty() {
  panel_dirty.store(true);
}

bool save_panel_windows_if_dirty() {
  // Cleared before copying for the same reason as in save_window_state_if_dirty.
  if (!panel_dirty.exchange(false)) return false;
  std::optional<PanelPlacements> copy = panel_placements.get();
  if (!copy) return false;
  auto path = panel_windows_path();
  if (!path) return false;
  return write_file_atomically(*path, panel_windows_text(*copy)).has_value();
}

void panel_windows_saver(milliseconds period) {
  for (;;) {
    std::this_thread::sleep_for(period);
    save_panel_windows_if_dirty();
  }
}

// ---- Restoring --------------------------------------------------------------------------------------------------

void settle_inner_size(WindowOps& window, std::uint32_t w, std::uint32_t h) {
  (void)window.set_inner_size(w, h);
  // The window may end up at another size than asked, so the difference is measured and put into
  // the next request, twice at most. It stops early when the size is right or cannot be measured.
  auto measured = window.inner_size();
  if (!measured || *measured == std::make_pair(w, h)) return;
  auto correct = [](std::int64_t v) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 1, 4294967295)); };
  // Asking for 1000 and measuring 1016 gives 2 * 1000 - 1016 = 984. If that measures 1002, the
  // last request is 984 + 1000 - 1002 = 982. The 64-bit sums and the clamp keep each request from
  // 1 up to the 32-bit limit.
  std::uint32_t w1 = correct(2 * std::int64_t{w} - measured->first);
  std::uint32_t h1 = correct(2 * std::int64_t{h} - measured->second);
  (void)window.set_inner_size(w1, h1);
  measured = window.inner_size();
  if (!measured || *measured == std::make_pair(w, h)) return;
  (void)window.set_inner_size(correct(std::int64_t{w1} + w - measured->first),
                              correct(std::int64_t{h1} + h - measured->second));
}

// Applies the size again 150 ms after the start and once more 400 ms after that finishes. An empty
// `sleep` means really sleeping; a caller can hand in its own to avoid the wait. The shared
// pointer keeps the window operations alive on the detached thread.
void studio_size_settler(std::shared_ptr<WindowOps> window, std::uint32_t w, std::uint32_t h,
                         const std::function<void(milliseconds)>& sleep) {
  auto pause = [&](milliseconds d) {
    if (sleep)
      sleep(d);
    else
      std::this_thread::sleep_for(d);
  };
  pause(milliseconds(150));
  settle_inner_size(*window, w, h);
  pause(milliseconds(400));
  settle_inner_size(*window, w, h);
}

std::optional<Placement> restore_studio_placement(WindowOps& window) {
  auto text = read_whole(window_state_path());
  auto read = text ? read_window_state(*text) : std::unexpected(std::string());
  Saved saved = read ? std::move(*read) : Saved{};
  // Installed before the window is touched, so that move and resize events caused by restoring
  // update the loaded store and do not start an empty one.
  install_window_state(saved);
  // The default 1360x860 and the minimum 960x620 are multiplied by the monitor's scale: at 1.5 the
  // default is 2040x1290.
  auto placement = clamp_placement(saved, window.monitors(), 1360, 860, 960, 620);
  if (placement) {
    settle_inner_size(window, placement->rect.w, placement->rect.h);
    (void)window.set_outer_position(placement->rect.x, placement->rect.y);
    // Set after the normal size and position, so that these are what the window has underneath
    // when it leaves the state.
    if (placement->maximized) (void)window.maximize();
    if (placement->fullscreen) (void)window.enter_fullscreen();
  }
  (void)window.show();
  return placement;
}

void start_studio_placement(std::shared_ptr<WindowOps> window) {
  auto placement = restore_studio_placement(*window);
  // A maximized or fullscreen window is left alone, as setting its inner size would work against
  // that state.
  if (placement && !placement->maximized && !placement->fullscreen)
    std::thread(studio_size_settler, window, placement->rect.w, placement->rect.h, std::function<void(milliseconds)>{})
        .detach();
  std::thread([] { window_state_saver(); }).detach();
}

// ---- Studio window events and shutdown --------------------------------------------------------------------------

namespace {
Guarded<std::function<bool(int)>> exit_request;
}  // namespace

void set_exit_request(std::function<bool(int)> request) {
  exit_request.set(std::move(request));
}

// The installed request returns true when it has taken over ending the program. With none
// installed, or on false, the process exits here. The request is copied out first, so it runs
// without holding the store.
void end_program(int code) {
  std::function<bool(int)> request = exit_request.get();
  if (!request || !request(code)) std::exit(code);
}

rt::Awaitable<void> studio_closed_task() {
  auto wind_down = close_panel_windows(WindDown::studio_closed);
  co_await std::move(wind_down);
}

void window_event_handler(std::string_view window_label, WindowEvent event, WindowOps& window) {
  KELM_ASSERT_MAIN_THREAD();
  if (window_label != "studio") return;
  switch (event) {
    using enum WindowEvent;
    case moved:
    case resized:
      record_studio_placement(window);
      break;
    case destroyed:
      // Saved at once because the saver thread may be asleep and the program may end before it
      // wakes. The placement is not measured here; the last move or resize recorded it.
      save_window_state_if_dirty();
      rt::spawn(studio_closed_task);
      break;
    case focused:
      on_studio_focus_changed();
      break;
    case close_requested:
    case scale_changed:
    case drag_drop:
    case theme_changed:
      break;
  }
}

}  // namespace kelm
