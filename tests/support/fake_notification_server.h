#pragma once
// A notification server for tests: owns org.freedesktop.Notifications on the session bus of the test (a private
// one, under dbus-run.sh), records every Notify call and sends ActionInvoked when the test clicks.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class FakeNotificationServer {
 public:
  struct Posted {
    std::uint32_t server_id = 0;
    std::string app_name;
    std::uint32_t replaces_id = 0;
    std::string summary, body;
    std::vector<std::string> actions;  // key, label, key, label, ...
    std::map<std::string, std::string> text_hints;
    std::int32_t timeout = 0;
  };

  FakeNotificationServer();  // returns once the name is owned
  ~FakeNotificationServer();

  // Waits until `n` notices have been posted; false after `limit`.
  bool wait_for(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5));
  std::vector<Posted> posted() const;
  // A click: ActionInvoked(server_id, key), then NotificationClosed(server_id, 2) as real servers do.
  void click(std::uint32_t server_id, const std::string& key);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
