#pragma once
// Intrusively counted objects.
//
// Every model object derives from PtrInterface; Ptr<T> holds one reference.
// PtrConst<T> is a Ptr to a const object. Back pointers to an owner are plain
// pointers (the owner outlives what it owns). Single-threaded: the counts are
// plain integers.

#include <cstddef>
#include <functional>
#include <utility>

namespace Zel {

class PtrInterface {
 public:
  PtrInterface() = default;
  PtrInterface(const PtrInterface&) : refs_(0) {}
  PtrInterface& operator=(const PtrInterface&) { return *this; }
  virtual ~PtrInterface() = default;

  void newRef() const { ++refs_; }
  void deleteRef() const {
    if (--refs_ == 0) {
      onZeroReferences();
    }
  }
  long references() const { return refs_; }

 protected:
  virtual void onZeroReferences() const { delete this; }

 private:
  mutable long refs_ = 0;
};

template <class T>
class Ptr {
 public:
  using element_type = T;
  Ptr() = default;
  Ptr(std::nullptr_t) {}
  Ptr(T* p) : p_(p) { acquire(); }
  Ptr(const Ptr& o) : p_(o.p_) { acquire(); }
  Ptr(Ptr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  template <class U>
  Ptr(const Ptr<U>& o) : p_(o.ptr()) {
    acquire();
  }
  ~Ptr() { release(); }

  Ptr& operator=(const Ptr& o) {
    Ptr tmp(o);
    swap(tmp);
    return *this;
  }
  Ptr& operator=(Ptr&& o) noexcept {
    Ptr tmp(std::move(o));
    swap(tmp);
    return *this;
  }
  Ptr& operator=(T* p) {
    Ptr tmp(p);
    swap(tmp);
    return *this;
  }
  Ptr& operator=(std::nullptr_t) {
    release();
    p_ = nullptr;
    return *this;
  }

  T* ptr() const { return p_; }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void swap(Ptr& o) noexcept { std::swap(p_, o.p_); }

  template <class U>
  bool operator==(const Ptr<U>& o) const {
    return p_ == o.ptr();
  }
  bool operator==(std::nullptr_t) const { return p_ == nullptr; }
  bool operator==(const T* p) const { return p_ == p; }

 private:
  void acquire() {
    if (p_) p_->newRef();
  }
  void release() {
    if (p_) p_->deleteRef();
  }
  T* p_ = nullptr;
};

template <class T>
using PtrConst = Ptr<const T>;

// The dynamic type test: a pointer of the wrong type counts as null.
template <class T, class U>
Ptr<T> ptr_cast(const Ptr<U>& p) {
  return Ptr<T>(dynamic_cast<T*>(p.ptr()));
}

// The object a read-only handle points at, as a writable handle: for an owner
// that hands out what its watcher watches.
template <class T>
Ptr<T> constCast(const PtrConst<T>& p) {
  return Ptr<T>(const_cast<T*>(p.ptr()));
}

template <class T, class... Args>
Ptr<T> make(Args&&... args) {
  return Ptr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace Zel

template <class T>
struct std::hash<Zel::Ptr<T>> {
  size_t operator()(const Zel::Ptr<T>& p) const noexcept { return std::hash<T*>()(p.ptr()); }
};
