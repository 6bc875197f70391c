#pragma once
// A D-Bus service for tests: its own connection to the test's session bus, served on its own thread, owning a
// well-known name and one object whose method calls go to `on_call`.
#include <functional>
#include <memory>
#include <string>

typedef struct _GVariant GVariant;
typedef struct _GDBusMethodInvocation GDBusMethodInvocation;

class BusService {
 public:
  using OnCall = std::function<void(const std::string& method, GVariant* params, GDBusMethodInvocation* inv)>;
  // Returns once the name is owned; throws when it cannot be.
  BusService(std::string name, std::string path, std::string introspection_xml, OnCall on_call);
  ~BusService();
  // Sends a signal of the object's first interface (params floating, taken over).
  void emit(const std::string& signal, GVariant* params);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
