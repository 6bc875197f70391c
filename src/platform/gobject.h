#pragma once
// RAII holders for GObject references and GLib allocations, so no function ends with a row of unref calls.
#include <glib-object.h>

#include <memory>
#include <utility>

namespace kelm {

template <class T>
class GRef {
 public:
  GRef() = default;
  // Takes over a reference the caller owns (a "transfer full" return value).
  static GRef adopt(T* p) {
    GRef r;
    r.p_ = p;
    return r;
  }
  // Adds a reference of its own.
  static GRef share(T* p) {
    GRef r;
    r.p_ = p ? static_cast<T*>(g_object_ref(p)) : nullptr;
    return r;
  }
  GRef(const GRef& o) : p_(o.p_ ? static_cast<T*>(g_object_ref(o.p_)) : nullptr) {}
  GRef(GRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GRef& operator=(GRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~GRef() {
    if (p_) g_object_unref(p_);
  }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// The deleter of a type that is not a GObject: its own free or unref function.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};

// A sole owner of a boxed or plain C value, e.g. GHandle<SoupCookie, soup_cookie_free>.
template <class T, auto Free>
using GHandle = std::unique_ptr<T, FreeWith<Free>>;

using GBytesPtr = GHandle<GBytes, g_bytes_unref>;

// g_free on scope exit.
struct GCharPtr {
  gchar* p = nullptr;
  explicit GCharPtr(gchar* v) : p(v) {}
  GCharPtr(const GCharPtr&) = delete;
  GCharPtr& operator=(const GCharPtr&) = delete;
  ~GCharPtr() { g_free(p); }
  const char* c_str() const { return p ? p : ""; }
};

// A GError filled through an out parameter (`f(..., err.out())`) and freed on scope exit.
class GErrorPtr {
 public:
  GErrorPtr() = default;
  explicit GErrorPtr(GError* e) : p_(e) {}
  GErrorPtr(const GErrorPtr&) = delete;
  GErrorPtr& operator=(const GErrorPtr&) = delete;
  ~GErrorPtr() {
    if (p_) g_error_free(p_);
  }
  // GLib requires the slot to be empty when it is handed over.
  GError** out() {
    if (p_) g_clear_error(&p_);
    return &p_;
  }
  GError* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // The error's message, or `fallback` when there is none.
  const char* message(const char* fallback) const { return p_ && p_->message ? p_->message : fallback; }

 private:
  GError* p_ = nullptr;
};

}  // namespace kelm
