/*
 * Runs a small D-Bus service on a thread with its own main context and loop. The constructor
 * starts the thread and waits on a promise while the thread connects, registers the object and
 * asks for the name; only then does the loop run and pass method calls to the callback. The
 * destructor stops the loop and joins the thread before closing the connection.
 */
#include "support/bus_service.h"

#include <gio/gio.h>

#include <future>
#include <stdexcept>
#include <thread>

struct BusService::Impl {
  std::string name, path, xml;
  OnCall on_call;
  std::string interface;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GDBusConnection* bus = nullptr;
  std::thread thread;

  // Returns empty text on success, otherwise the reason. It must run on the service thread after
  // its context is pushed, because GLib delivers the object's calls to the context that is the
  // thread's default at registration.
  std::string serve() {
    GError* err = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    if (address)
      bus = g_dbus_connection_new_for_address_sync(
          address,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &err);
    g_free(address);
    if (!bus) {
      std::string why = err ? err->message : "no bus";
      g_clear_error(&err);
      return why;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
    interface = node->interfaces[0]->name;
    // GLib takes a plain function here, so the lambda captures nothing and gets the Impl through
    // the user data pointer. The callback therefore runs on the service thread, not the test's.
    static const GDBusInterfaceVTable vtable = {
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
            GDBusMethodInvocation* inv, gpointer self) { static_cast<Impl*>(self)->on_call(method, params, inv); },
        nullptr,
        nullptr,
        {}};
    // The object is registered before the name is requested, so a client that sees the name
    // already finds the object.
    g_dbus_connection_register_object(bus, path.c_str(), node->interfaces[0], &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    GVariant* r = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name.c_str(), 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &err);
    guint32 code = 0;
    if (r) {
      g_variant_get(r, "(u)", &code);
      g_variant_unref(r);
    }
    g_clear_error(&err);
    // Success is reply code 1 alone; a failed call leaves the code at 0 and gives the same message
    // as another code.
    return code == 1 ? "" : "the name " + name + " is taken";
  }
};

BusService::BusService(std::string name, std::string path, std::string introspection_xml, OnCall on_call)
    : impl_(new Impl{std::move(name),
                     std::move(path),
                     std::move(introspection_xml),
                     std::move(on_call),
                     {},
                     g_main_context_new(),
                     nullptr,
                     nullptr,
                     {}}) {
  impl_->loop = g_main_loop_new(impl_->context, FALSE);
  std::promise<std::string> ready;
  auto owned = ready.get_future();
  // The promise is captured by reference, which works because the constructor waits for its value
  // before going on.
  impl_->thread = std::thread([impl = impl_.get(), &ready] {
    g_main_context_push_thread_default(impl->context);
    std::string problem = impl->serve();
    ready.set_value(problem);
    if (problem.empty()) g_main_loop_run(impl->loop);
    g_main_context_pop_thread_default(impl->context);
  });
  std::string problem = owned.get();
  if (!problem.empty()) {
    // A throwing constructor skips the destructor, and destroying a joinable std::thread ends the
    // process, so the thread is joined here first.
    impl_->thread.join();
    throw std::runtime_error("test bus service: " + problem);
  }
}

BusService::~BusService() {
  g_main_loop_quit(impl_->loop);
  impl_->thread.join();
  if (impl_->bus) {
    g_dbus_connection_close_sync(impl_->bus, nullptr, nullptr);
    g_object_unref(impl_->bus);
  }
  g_main_loop_unref(impl_->loop);
  g_main_context_unref(impl_->context);
}

void BusService::emit(const std::string& signal, GVariant* params) {
  g_dbus_connection_emit_signal(impl_->bus, nullptr, impl_->path.c_str(), impl_->interface.c_str(), signal.c_str(),
                                params, nullptr);
  // Flushing pushes the signal out before returning, so a test need not wait for a queued write.
  g_dbus_connection_flush_sync(impl_->bus, nullptr, nullptr);
}
