#pragma once
// A Shell that records what the core asks of it, for tests without a display.
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell.h"

struct EmittedEvent {
  std::string target;  // a view label, a label pattern, or "*" for every view
  std::string event;
  kelm::Json payload;
};

class FakeShell : public kelm::Shell {
 public:
  std::vector<EmittedEvent> events() const;
  std::size_t count(const std::string& event) const;
  void clear();

  std::vector<std::string> view_labels() override { return {"shell"}; }
  std::vector<std::string> window_labels() override { return {"studio"}; }
  std::optional<std::string> view_url(const std::string&) override { return std::nullopt; }
  std::expected<void, std::string> eval(const std::string&, const std::string&) override { return {}; }
  std::expected<void, std::string> load(const std::string&, const std::string&) override { return {}; }
  std::expected<void, std::string> close_view(const std::string&) override { return {}; }
  std::expected<void, std::string> request_close_window(const std::string&) override { return {}; }
  std::expected<void, std::string> set_color_scheme(const std::string&, const std::string&) override { return {}; }
  void emit_to(const std::string& label, const std::string& event, const kelm::Json& payload) override;
  void emit_matching(const std::string& pattern, const std::string& event, const kelm::Json& payload) override;
  void emit_all(const std::string& event, const kelm::Json& payload) override;
  void send_channel(const std::string&, std::uint64_t, const kelm::Json&) override {}
  bool on_main_thread() override { return true; }
  void post(std::function<void()> work) override { work(); }
  bool post_and_wait(std::function<void()> work, std::chrono::milliseconds) override {
    work();
    return true;
  }
  void open_external(const std::string&) override {}

 private:
  mutable std::mutex m_;
  std::vector<EmittedEvent> events_;
};
