#pragma once
// One lock per store. A store names itself with a tag type, and each of its read-modify-writes holds
// `store_lock<Store>()` for all of its file work, so two commands never interleave on one store while different
// stores go on side by side:
//
//   struct OutboxStore;  // the tag, in the store's header when its tests take the lock too
//   std::lock_guard hold(store_lock<OutboxStore>());
#include <mutex>

namespace kelm {

template <class Store>
std::mutex& store_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace kelm
