#pragma once
// The desktop's media controls (a player on the session bus under the MPRIS interfaces, through GDBus): what plays
// is shown in the desktop's media panel, and its play, pause, next and previous buttons (and the keyboard's media
// keys, which desktops route to the same player) come back as keys.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kelm::media_keys {

struct NowPlaying {
  std::string title;
  std::string course;
  bool playing = false;
  bool next = false;
  bool previous = false;
};

// The player's bus name: the MPRIS prefix followed by this.
inline constexpr const char* kBusName = "org.mpris.MediaPlayer2.kelmstudio";

class Controls {
 public:
  // `on_key` gets "play", "pause", "next" or "previous" on the controls' own thread. `bus_address` empty: the
  // session bus.
  explicit Controls(std::function<void(std::string)> on_key, std::string bus_address = {});
  ~Controls();
  Controls(const Controls&) = delete;
  Controls& operator=(const Controls&) = delete;

  // Something plays: the player is on the bus showing it. Nothing: the player leaves the bus, so the desktop shows
  // no idle studio among its players.
  void show(std::optional<NowPlaying> now);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelm::media_keys
