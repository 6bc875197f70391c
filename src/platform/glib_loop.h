#pragma once
// A thread of our own that iterates a GLib main context, for D-Bus replies and signals that must arrive whether or
// not the GTK loop runs (and without holding up the GTK loop when a bus peer is slow).
#include <gio/gio.h>

#include <functional>
#include <string>
#include <thread>

namespace kelm {

class GlibLoop {
 public:
  GlibLoop();
  ~GlibLoop();
  GlibLoop(const GlibLoop&) = delete;
  GlibLoop& operator=(const GlibLoop&) = delete;

  // Runs `work` on the loop's thread, with the loop's context as the thread-default one (so async D-Bus calls and
  // signal subscriptions made there report back there).
  void invoke(std::function<void()> work);
  GMainContext* context() const { return context_; }

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

// A connection to the bus of `type`, or, when `address` is given, to the message bus at that address (a test's
// private bus). Null when it cannot be reached. The caller owns the reference.
GDBusConnection* connect_bus(GBusType type, const std::string& address);

}  // namespace kelm
