// Storage for a process-wide table of the platform layer that is built on its first use and never
// destroyed.
//
// The platform's tables (open files, registry handles, thread slots, the prefix, the clock, the
// message box hook, card files, window maps) are used from the destructors of other static
// objects: a program's data manager closes its databases, and so writes their headers, while the
// process exits. The order in which static objects of different files are destroyed is not
// something a program can rely on, so a table that could be destroyed would sooner or later go
// before one of its users. A table kept here is constructed on first use (so it also serves the
// constructors of other static objects) and lives until the process is gone; the operating
// system takes back its memory and descriptors. Whatever it refers to stays reachable, so leak
// checkers do not report it.
//
// Use it as a function-local static: `static win::NeverDestroyed<Table> table; return *table;`.
#pragma once

#include <new>
#include <utility>

namespace win {

template <typename T>
class NeverDestroyed {
 public:
  template <typename... Args>
  explicit NeverDestroyed(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
  }
  // Deliberately empty: the object in the storage is never destroyed.
  ~NeverDestroyed() = default;
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;

  T& operator*() { return *Get(); }
  T* operator->() { return Get(); }

 private:
  T* Get() { return std::launder(reinterpret_cast<T*>(storage_)); }

  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace win
