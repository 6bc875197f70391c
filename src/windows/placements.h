#pragma once
// Window placements: where the studio window and the panel windows stood, per arrangement of displays
// (window-state.json, panel-windows.json), the chooser that fits a saved placement to the present displays, the
// recorder and savers; and the studio window's event handler with the shutdown it starts. Window-system calls go
// through the small WindowOps interface, which the GTK shell implements.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json.h"
#include "platform/runtime.h"

namespace kelm {

// Outer position and inner size, in physical pixels.
struct PlacementRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  bool operator==(const PlacementRect&) const = default;
};

struct Placement {
  PlacementRect rect;
  bool maximized = false;
  bool fullscreen = false;
  bool operator==(const Placement&) const = default;
};

// The record of window-state.json and of each panel in panel-windows.json; keys in byte-wise order.
struct Saved {
  std::map<std::string, Placement> setups;
  std::optional<std::string> last;
  bool operator==(const Saved&) const = default;
};
using PanelPlacements = std::map<std::string, Saved>;

// One display's work area in physical pixels, with its scale (physical pixels per logical point).
struct MonitorArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  double scale = 1.0;
  bool primary = false;
};

// A display as the window system reports it: position and size, work area, scale.
struct DisplayInfo {
  std::int32_t x = 0, y = 0;
  std::uint32_t w = 0, h = 0;
  MonitorArea work;
};

inline constexpr std::size_t kMaxSetups = 8;

// The studio window (or a panel window) as the placement code sees it. Every call is answered on the main loop;
// nothing means the question failed.
class WindowOps {
 public:
  virtual ~WindowOps() = default;
  virtual std::optional<bool> is_minimized() = 0;
  virtual std::optional<bool> is_maximized() = 0;
  virtual std::optional<bool> is_fullscreen() = 0;
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> outer_position() = 0;
  virtual std::optional<std::pair<std::uint32_t, std::uint32_t>> inner_size() = 0;
  virtual bool set_inner_size(std::uint32_t w, std::uint32_t h) = 0;
  virtual bool set_outer_position(std::int32_t x, std::int32_t y) = 0;
  virtual bool maximize() = 0;
  virtual bool enter_fullscreen() = 0;
  virtual bool show() = 0;
  // list_monitors for this window: work areas in the window system's order (see list_monitors below).
  virtual std::vector<MonitorArea> monitors() = 0;
};

// ---- Placements -------------------------------------------------------------------------------------------------

std::string setup_key(const std::vector<MonitorArea>& monitors);
// From the window system's displays: primary when position and size equal those of the primary display. No
// list gives no monitors.
std::vector<MonitorArea> list_monitors(const std::optional<std::vector<DisplayInfo>>& displays,
                                       const std::optional<DisplayInfo>& primary);
void remember_placement(Saved& saved, const std::string& key, const Placement& placement);
// The placement to apply for the present displays, or none when no display is known. Sizes in logical points.
std::optional<Placement> clamp_placement(const Saved& saved, const std::vector<MonitorArea>& monitors,
                                         std::uint32_t default_w, std::uint32_t default_h, std::uint32_t min_w,
                                         std::uint32_t min_h);
// Whether a rectangle fills a work area (at most 32 pixels of it left uncovered each way).
bool fills_a_display(const PlacementRect& r, const std::vector<MonitorArea>& monitors);

// ---- Files ------------------------------------------------------------------------------------------------------

// Strict readers: any fault refuses the whole file.
std::expected<Saved, std::string> read_window_state(std::string_view bytes);
std::expected<PanelPlacements, std::string> read_panel_windows(std::string_view bytes);
// One `Saved` as an ordered JSON object; window-state.json is it, panel-windows.json nests one per panel key.
OrderedJson write_placements_json(const Saved& saved);
// The files' exact text: two-space indent, no final line break.
std::string window_state_text(const Saved& saved);
std::string panel_windows_text(const PanelPlacements& panels);
std::expected<std::filesystem::path, std::string> window_state_path();
std::expected<std::filesystem::path, std::string> panel_windows_path();

// ---- The studio window's store ------------------------------------------------------------------------------

// Replaces the in-memory store (the setup step installs what it read).
void install_window_state(Saved saved);
std::optional<Saved> window_state_snapshot();
// Records the studio window's present placement for the present displays. Main thread.
void record_studio_placement(WindowOps& window);
// Writes window-state.json when a recording happened since the last write; true when it wrote.
bool save_window_state_if_dirty();
// Thread body: every `period`, save_window_state_if_dirty. Never returns.
[[noreturn]] void window_state_saver(std::chrono::milliseconds period = std::chrono::milliseconds(2'000));

// ---- Panel windows' store (recorded and restored by the panel-window code) ------------------------------------

// Runs `work` on the panel map under its lock, reading panel-windows.json on first use.
void with_panel_placements(const std::function<void(PanelPlacements&)>& work);
void mark_panel_placements_dirty();
bool save_panel_windows_if_dirty();
[[noreturn]] void panel_windows_saver(std::chrono::milliseconds period = std::chrono::milliseconds(2'000));

// ---- Restoring --------------------------------------------------------------------------------------------------

// Sets the inner size and corrects it up to twice where the window system rounds through logical points.
void settle_inner_size(WindowOps& window, std::uint32_t w, std::uint32_t h);
// Thread body: 150 ms, settle, 400 ms, settle.
void studio_size_settler(std::shared_ptr<WindowOps> window, std::uint32_t w, std::uint32_t h,
                         const std::function<void(std::chrono::milliseconds)>& sleep = {});
// Reads window-state.json, installs it, places and shows the window; gives the placement applied, if any.
std::optional<Placement> restore_studio_placement(WindowOps& window);
// The setup step's placement steps: restore_studio_placement, the size settler for a normal placement and the
// window-state saver, each on a thread of its own.
void start_studio_placement(std::shared_ptr<WindowOps> window);

// ---- Studio window events and shutdown --------------------------------------------------------------------------

enum class WindowEvent { moved, resized, destroyed, focused, close_requested, scale_changed, drag_drop, theme_changed };

// The window-event handler: only events of the window labelled `studio` do anything. Main thread.
void window_event_handler(std::string_view window_label, WindowEvent event, WindowOps& window);

// The shutdown after the studio window was destroyed: the panel windows' wind-down, whose last step ends the
// program with exit code 0.
rt::Awaitable<void> studio_closed_task();
// How the program is asked to end; false when the request cannot reach the event loop (then the process exits
// at once). Unset: the process exits at once.
void set_exit_request(std::function<bool(int)> request);
// Asks the event loop to end the program with `code`, or ends the process at once when it cannot.
void end_program(int code);

}  // namespace kelm
