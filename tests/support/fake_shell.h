/*
 * Keeps request logs and the tables of views, windows and child views behind one mutex, m_. Calls
 * through the Shell interface update these and return without waiting; the test reads copies
 * through the getters, so a list it holds is not changed by later calls. Hooks, answers, posted
 * work and the crash handler run with m_ released, because they may call back into the shell and
 * one thread cannot lock a std::mutex twice. ScopedFakeShell registers a fake through
 * kelm::set_shell and unregisters it at the end of its scope.
 */
#pragma once
// A Shell for tests: records every request, answers view and window lists that the test sets, runs posted work
// at once, and lets a test react to events (for example to answer a page ping).
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell.h"

// on_emit, on_channel and clearing are plain public fields with no setter that locks, so set them
// before the code under test starts to use the shell.
class FakeShell : public kelm::Shell {
 public:
  struct Emit {
    std::string target;  // a label, a label pattern, or "*" for all
    std::string event;
    kelm::Json payload;
    std::string text;  // the payload as the page receives it, members in their order
  };
  struct Script {
    std::string label;
    std::string script;
  };

  // ---- set by the test
  void set_views(std::vector<std::string> labels) {
    std::lock_guard l(m_);
    views_ = std::move(labels);
  }
  // The address view_url answers for a view (none unless set).
  void set_view_url(const std::string& label, std::string url) {
    std::lock_guard l(m_);
    urls_[label] = std::move(url);
  }
  void set_windows(std::vector<std::string> labels) {
    std::lock_guard l(m_);
    windows_ = std::move(labels);
  }
  struct ChannelMessage {
    std::string label;
    std::uint64_t id;
    kelm::Json message;
  };
  // Called (outside the shell's lock) for every channel message.
  std::function<void(const ChannelMessage&)> on_channel;
  std::vector<ChannelMessage> channel_messages() const {
    std::lock_guard l(m_);
    return channel_;
  }
  // Called (outside the shell's lock) for every emitted event.
  std::function<void(const Emit&)> on_emit;

  // ---- read by the test
  std::vector<Emit> emits() const {
    std::lock_guard l(m_);
    return emits_;
  }
  std::vector<Emit> events() const { return emits(); }
  std::size_t count(const std::string& event) const {
    std::lock_guard l(m_);
    std::size_t n = 0;
    for (const auto& e : emits_) n += e.event == event;
    return n;
  }
  // Empties only the emits, evals, loads, opened addresses and channel messages. The closed,
  // destroyed, made and focused lists, cookies, process requests and the clear count run on, and
  // views and windows stay, so a test that calls this midway must still expect earlier entries in
  // those.
  void clear() {
    std::lock_guard l(m_);
    emits_.clear();
    evals_.clear();
    loads_.clear();
    opened_.clear();
    channel_.clear();
  }
  std::vector<Script> evals() const {
    std::lock_guard l(m_);
    return evals_;
  }
  std::vector<Script> loads() const {
    std::lock_guard l(m_);
    return loads_;
  }
  std::vector<std::string> closed_views() const {
    std::lock_guard l(m_);
    return closed_views_;
  }
  std::vector<std::string> closed_windows() const {
    std::lock_guard l(m_);
    return closed_windows_;
  }
  std::vector<std::string> destroyed_windows() const {
    std::lock_guard l(m_);
    return destroyed_windows_;
  }
  // Logged apart from request_close_window, so a test can tell which of the two calls took a
  // window away. An unknown label is logged too, and the erase then changes nothing.
  void destroy_window(const std::string& label) override {
    std::lock_guard l(m_);
    destroyed_windows_.push_back(label);
    std::erase(windows_, label);
  }
  std::vector<std::string> opened() const {
    std::lock_guard l(m_);
    return opened_;
  }

  // ---- Shell
  std::vector<std::string> view_labels() override {
    std::lock_guard l(m_);
    return views_;
  }
  std::vector<std::string> window_labels() override {
    std::lock_guard l(m_);
    return windows_;
  }
  std::optional<std::string> view_url(const std::string& label) override {
    std::lock_guard l(m_);
    auto it = urls_.find(label);
    if (it == urls_.end()) return std::nullopt;
    return it->second;
  }
  std::expected<void, std::string> eval(const std::string& label, const std::string& script) override {
    std::lock_guard l(m_);
    evals_.push_back({label, script});
    return {};
  }
  // Script is reused for loads: its script member holds the url. A load does not change what
  // view_url answers; only set_view_url does.
  std::expected<void, std::string> load(const std::string& label, const std::string& url) override {
    std::lock_guard l(m_);
    loads_.push_back({label, url});
    return {};
  }
  // Takes the label out of the view list but leaves its entry in children_, so child() and
  // view_rect() still answer for a child view after it was closed.
  std::expected<void, std::string> close_view(const std::string& label) override {
    std::lock_guard l(m_);
    closed_views_.push_back(label);
    std::erase(views_, label);
    return {};
  }
  // The request is granted at once: window_labels no longer lists the window when this returns.
  std::expected<void, std::string> request_close_window(const std::string& label) override {
    std::lock_guard l(m_);
    closed_windows_.push_back(label);
    std::erase(windows_, label);
    return {};
  }
  std::expected<void, std::string> set_color_scheme(const std::string&, const std::string&) override { return {}; }
  // The text is dumped from the ordered payload itself, because the order of members is what it is
  // there to show; the Json copy is for looking up and comparing values.
  void emit_to(const std::string& label, const std::string& event, const kelm::OrderedJson& payload) override {
    record({label, event, kelm::Json(payload), payload.dump()});
  }
  void emit_matching(const std::string& pattern, const std::string& event, const kelm::OrderedJson& payload) override {
    record({pattern, event, kelm::Json(payload), payload.dump()});
  }
  void emit_all(const std::string& event, const kelm::OrderedJson& payload) override {
    record({"*", event, kelm::Json(payload), payload.dump()});
  }
  // The hook is copied under the lock and called after it, so it may read channel_messages() and
  // will find this message there already.
  void send_channel(const std::string& label, std::uint64_t id, const kelm::Json& message) override {
    std::function<void(const ChannelMessage&)> hook;
    ChannelMessage m{label, id, message};
    {
      std::lock_guard l(m_);
      channel_.push_back(m);
      hook = on_channel;
    }
    if (hook) hook(m);
  }
  // How clear_website_data answers: at once with success, with a failure text, or never (the callback is kept).
  enum class Clearing { succeed, fail, never };
  Clearing clearing = Clearing::succeed;
  int clears() const {
    std::lock_guard l(m_);
    return clears_;
  }
  // The count goes up before any answer, so a callback that reads clears() sees its own request
  // counted. With Clearing::never the callback is moved into unanswered_clears_ and stays alive
  // with the shell, uncalled; otherwise it runs on the caller's thread before this returns.
  void clear_website_data(const std::string&, ClearDone done) override {
    {
      std::lock_guard l(m_);
      ++clears_;
      if (clearing == Clearing::never) {
        unanswered_clears_.push_back(std::move(done));
        return;
      }
    }
    if (clearing == Clearing::fail) done(std::unexpected(std::string("clearing refused")));
    else done({});
  }
  bool on_main_thread() override { return true; }
  // Work runs nested inside the caller, so its effects are there when post returns. A caller that
  // holds a lock which the work also needs would deadlock here.
  void post(std::function<void()> work) override { work(); }
  // The limit is ignored and the answer is true however long the work takes, so the timeout path
  // of a caller cannot be reached with this fake.
  bool post_and_wait(std::function<void()> work, std::chrono::milliseconds) override {
    work();
    return true;
  }
  void open_external(const std::string& url) override {
    std::lock_guard l(m_);
    opened_.push_back(url);
  }

  // ---- child views: made views join the view list; their specs, places and visibility are kept
  std::expected<void, std::string> create_child_view(const kelm::ChildViewSpec& spec) override {
    std::lock_guard l(m_);
    views_.push_back(spec.label);
    children_[spec.label] = Child{spec, spec.rect, true};
    made_.push_back(spec.label);
    return {};
  }
  std::expected<void, std::string> show_view(const std::string& label) override { return visible(label, true); }
  std::expected<void, std::string> hide_view(const std::string& label) override { return visible(label, false); }
  std::expected<void, std::string> focus_view(const std::string& label) override {
    std::lock_guard l(m_);
    focused_.push_back(label);
    return {};
  }
  // An unknown label is still a success and changes nothing, so a test has to check view_rect() or
  // child() rather than the result.
  std::expected<void, std::string> set_view_rect(const std::string& label, kelm::Rect r) override {
    std::lock_guard l(m_);
    if (auto it = children_.find(label); it != children_.end()) it->second.rect = r;
    return {};
  }
  std::optional<kelm::Rect> view_rect(const std::string& label) override {
    std::lock_guard l(m_);
    if (auto it = children_.find(label); it != children_.end()) return it->second.rect;
    return std::nullopt;
  }
  void set_child_cookie(const Cookie& c) override {
    std::lock_guard l(m_);
    cookies_.push_back(c);
  }
  std::vector<Cookie> cookies() const {
    std::lock_guard l(m_);
    return cookies_;
  }
  struct Child {
    kelm::ChildViewSpec spec;
    kelm::Rect rect;
    bool visible = true;
  };
  std::optional<Child> child(const std::string& label) const {
    std::lock_guard l(m_);
    if (auto it = children_.find(label); it != children_.end()) return it->second;
    return std::nullopt;
  }
  std::vector<std::string> made() const {
    std::lock_guard l(m_);
    return made_;
  }
  std::vector<std::string> focused() const {
    std::lock_guard l(m_);
    return focused_;
  }

  // ---- web processes: ending one works only once the test allows it; every request is kept as "<what> <label>"
  void allow_ending_web_processes(bool on) {
    std::lock_guard l(m_);
    can_end_ = on;
  }
  std::vector<std::string> process_requests() const {
    std::lock_guard l(m_);
    return process_requests_;
  }
  // The handler the core set, called as the real shell would on a crash.
  void crash(const std::string& label, const std::string& reason) {
    WebProcessCrashHandler h;
    {
      std::lock_guard l(m_);
      h = crash_handler_;
    }
    if (h) h(label, reason);
  }
  void set_web_process_crash_handler(WebProcessCrashHandler h) override {
    std::lock_guard l(m_);
    crash_handler_ = std::move(h);
  }
  std::expected<void, std::string> end_web_process(const std::string& label) override {
    return process_request("end", label, can_end_);
  }
  std::expected<void, std::string> reload_view(const std::string& label) override {
    return process_request("reload", label, true);
  }
  std::expected<void, std::string> reload_view_when_shown(const std::string& label) override {
    return process_request("reload-when-shown", label, true);
  }
  std::expected<void, std::string> show_crash_page(const std::string& label) override {
    return process_request("crash-page", label, true);
  }

 private:
  std::vector<std::string> destroyed_windows_;
  // Stores the event before calling the hook, so on_emit already finds it in emits(). An event
  // emitted from inside the hook is recorded after this one and calls the hook again, so the hook
  // must not answer its own event without end.
  void record(Emit e) {
    {
      std::lock_guard l(m_);
      emits_.push_back(e);
    }
    if (on_emit) on_emit(e);
  }
  mutable std::mutex m_;
  std::vector<ChannelMessage> channel_;
  std::vector<ClearDone> unanswered_clears_;
  int clears_ = 0;
  // Succeeds only if the action is allowed and the label is in the view list. A refused request
  // leaves no entry in process_requests_, and both causes give the same error text. Reloading view
  // "a" is kept as "reload a".
  std::expected<void, std::string> process_request(const std::string& what, const std::string& label, bool able) {
    std::lock_guard l(m_);
    if (!able || std::find(views_.begin(), views_.end(), label) == views_.end())
      return std::unexpected(std::string("no web view labelled ") + label);
    process_requests_.push_back(what + " " + label);
    return {};
  }
  bool can_end_ = false;
  WebProcessCrashHandler crash_handler_;
  std::vector<std::string> process_requests_;
  std::expected<void, std::string> visible(const std::string& label, bool on) {
    std::lock_guard l(m_);
    if (auto it = children_.find(label); it != children_.end()) it->second.visible = on;
    return {};
  }
  std::vector<std::string> views_, windows_, closed_views_, closed_windows_, opened_, made_, focused_;
  std::map<std::string, Child> children_;
  std::vector<Cookie> cookies_;
  std::vector<Emit> emits_;
  std::vector<Script> evals_, loads_;
  std::map<std::string, std::string> urls_;
};

// Installs a fake as the process's shell for the life of a test.
class ScopedFakeShell {
 public:
  // The member shell is built before this body runs and destroyed after the destructor body, so
  // the registered pointer is cleared while the fake still exists. The destructor sets null, not
  // an earlier shell, so two of these must not overlap.
  ScopedFakeShell() { kelm::set_shell(&shell); }
  ~ScopedFakeShell() { kelm::set_shell(nullptr); }
  FakeShell shell;
};
