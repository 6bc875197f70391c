/*
 * Runs a GLib main loop on its own thread, passes work to it, and opens bus connections. The
 * destructor stops the loop and joins the thread before dropping the loop and context that thread
 * uses.
 */
#include "platform/glib_loop.h"

#include <future>

namespace kelm {

GlibLoop::GlibLoop() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
  std::promise<void> running;
  auto started = running.get_future();
  thread_ = std::thread([this, &running] {
    g_main_context_push_thread_default(context_);
    // The thread already owns the context, so this callback runs at once, before g_main_loop_run:
    // the signal means the context is in place, not that the loop is iterating.
    g_main_context_invoke(
        context_,
        +[](gpointer p) -> gboolean {
          static_cast<std::promise<void>*>(p)->set_value();
          return G_SOURCE_REMOVE;
        },
        &running);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
  started.wait();
}

GlibLoop::~GlibLoop() {
  // Quit from inside the loop: a quit that came before the thread reached g_main_loop_run would be lost and the
  // join would wait for ever.
  g_main_context_invoke(
      context_,
      +[](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_);
  if (thread_.joinable()) thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void GlibLoop::invoke(std::function<void()> work) {
  // The heap copy outlives this call, and the destroy notify frees it. Called from the loop's own
  // thread, the work runs before invoke returns.
  auto* job = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      context_, G_PRIORITY_DEFAULT,
      +[](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      job, +[](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

GDBusConnection* connect_bus(GBusType type, const std::string& address) {
  // This connection is shared across the process, while the call below opens a separate one.
  if (address.empty()) return g_bus_get_sync(type, nullptr, nullptr);
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

}  // namespace kelm
