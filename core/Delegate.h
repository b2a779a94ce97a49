#pragma once

#include <cstdint>
#include <functional>

namespace core {

// A target pointer and an invoker; calling it calls the invoker with the
// target. Ordered by target, then invoker, so a set holds each pair once.
template <typename... Args>
class Delegate {
 public:
  using Invoker = void (*)(void* target, Args... args);

  Delegate(void* target, Invoker invoker) : target_(target), invoker_(invoker) {}

  template <typename T, void (*Function)(T*, Args...)>
  static Delegate Bind(T* target) {
    return Delegate(target, [](void* t, Args... args) { Function(static_cast<T*>(t), args...); });
  }

  void operator()(Args... args) const { invoker_(target_, args...); }

  friend bool operator<(const Delegate& a, const Delegate& b) {
    if (a.target_ != b.target_) return std::less<void*>()(a.target_, b.target_);
    return reinterpret_cast<uintptr_t>(a.invoker_) < reinterpret_cast<uintptr_t>(b.invoker_);
  }
  friend bool operator==(const Delegate& a, const Delegate& b) {
    return a.target_ == b.target_ && a.invoker_ == b.invoker_;
  }

 private:
  void* target_;
  Invoker invoker_;
};

}  // namespace core
