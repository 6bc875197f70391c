#pragma once
// Desktop notifications over D-Bus (org.freedesktop.Notifications on the session bus, through GDBus): post a
// notice with buttons, ask whether a notification server answers, and hear clicks on notices this process posted.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelm::notify {

struct Button {
  std::string key;  // what a click on it reports
  std::string label;
};

struct Notice {
  std::string id;  // ours; a later notice with the same id replaces the shown one
  std::string title;
  std::string body;
  std::vector<Button> buttons;
};

// A click on a notice of ours: on one of its buttons, or (no button) on the notice itself.
struct Click {
  std::string id;
  std::optional<std::string> button;
};

enum class Server { answers, absent };

class Notifier {
 public:
  // `bus_address` empty: the session bus. `on_click` runs on the notifier's own thread.
  Notifier(std::string app_name, std::function<void(Click)> on_click, std::string bus_address = {});
  ~Notifier();

  // Hands the notice to the server without waiting for its verdict.
  void show(Notice notice);
  // Whether a notification server answers within `limit`. Blocks the calling thread (not the notifier's).
  Server check(std::chrono::milliseconds limit);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelm::notify
