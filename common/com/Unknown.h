#pragma once
// Reference-counted interfaces. Objects cross library boundaries as interface pointers and are
// found by interface identifier, never by C++ casts, so a component loaded with dlopen and its host
// agree only on these abstract classes.
#include <atomic>
#include <cstdint>
#include <utility>

#include "common/com/Guid.h"
#include "common/com/HResult.h"

namespace lecture {

class IUnknown {
 public:
  virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

extern const IID IID_IUnknown;

// Owning interface pointer.
template <class T>
class TComPtr {
 public:
  TComPtr() = default;
  TComPtr(std::nullptr_t) {}
  // Takes a new reference.
  explicit TComPtr(T* p) : FPtr(p) {
    if (FPtr) FPtr->AddRef();
  }
  TComPtr(const TComPtr& o) : TComPtr(o.FPtr) {}
  TComPtr(TComPtr&& o) noexcept : FPtr(std::exchange(o.FPtr, nullptr)) {}
  template <class U>
  TComPtr(const TComPtr<U>& o) : TComPtr(static_cast<T*>(o.Get())) {}
  ~TComPtr() { Reset(); }
  TComPtr& operator=(TComPtr o) noexcept {
    std::swap(FPtr, o.FPtr);
    return *this;
  }

  // Adopts a reference the caller already holds (what a creating call hands out).
  static TComPtr Attach(T* p) {
    TComPtr r;
    r.FPtr = p;
    return r;
  }
  T* Detach() { return std::exchange(FPtr, nullptr); }
  void Reset() {
    if (auto p = std::exchange(FPtr, nullptr)) p->Release();
  }
  T* Get() const { return FPtr; }
  T* operator->() const { return FPtr; }
  T& operator*() const { return *FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }
  // For out-parameters: releases what is held and returns the slot to fill.
  void** Out() {
    Reset();
    return reinterpret_cast<void**>(&FPtr);
  }

  // The object's interface iid, or empty.
  template <class U>
  TComPtr<U> As(const IID& iid) const {
    TComPtr<U> r;
    if (FPtr) FPtr->QueryInterface(iid, r.Out());
    return r;
  }

 private:
  T* FPtr = nullptr;
};

template <class T, class U>
bool operator==(const TComPtr<T>& a, const TComPtr<U>& b) {
  return static_cast<const void*>(a.Get()) == static_cast<const void*>(b.Get());
}

// Reference counting for one implementation class. Derived classes implement QueryInterface by
// listing their interfaces; the object deletes itself when the last reference goes.
class TRefCounted {
 public:
  TRefCounted() = default;
  TRefCounted(const TRefCounted&) = delete;
  TRefCounted& operator=(const TRefCounted&) = delete;
  virtual ~TRefCounted() = default;

  std::uint32_t DoAddRef() { return ++FRefs; }
  std::uint32_t DoRelease() {
    auto n = --FRefs;
    if (n == 0) FinalRelease();
    return n;
  }

 protected:
  // Called when the count reaches zero; deletes the object unless a subclass needs a gentler end.
  virtual void FinalRelease() { delete this; }

 private:
  std::atomic<std::uint32_t> FRefs{0};
};

#define LECTURE_REFCOUNT_IMPL        \
  std::uint32_t AddRef() override {  \
    return DoAddRef();               \
  }                                  \
  std::uint32_t Release() override { \
    return DoRelease();              \
  }

// Creates a reference-counted object and hands out its first reference.
template <class T, class... Args>
TComPtr<T> MakeComObject(Args&&... args) {
  return TComPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace lecture
