#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>

namespace core {

// A list of pointers, or pairs of them, that keeps its first N in place.
// Most links of a graph are one node read by one slot: kept in place they
// cost no allocation of their own, and a large graph goes in far fewer,
// larger blocks, which is what deleting it spends its time freeing.
template <class T, uint32_t N>
class SmallList {
  static_assert(std::is_trivially_copyable_v<T> && N > 0);

 public:
  SmallList() = default;
  ~SmallList() {
    if (IsSpilled()) std::free(spilled_);
  }
  SmallList(const SmallList&) = delete;
  SmallList& operator=(const SmallList&) = delete;

  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T* data() { return IsSpilled() ? spilled_ : inPlace_; }
  const T* data() const { return IsSpilled() ? spilled_ : inPlace_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  T& back() { return data()[size_ - 1]; }
  std::span<const T> Span() const { return {data(), size_}; }

  void push_back(T value) {
    if (size_ == capacity_) Grow();
    data()[size_++] = value;
  }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }
  // Keeps the order of what stays.
  T* erase(T* at) {
    std::memmove(at, at + 1, static_cast<size_t>(end() - at - 1) * sizeof(T));
    --size_;
    return at;
  }
  template <class Predicate>
  void RemoveIf(Predicate predicate) {
    size_ = static_cast<uint32_t>(std::remove_if(begin(), end(), predicate) - begin());
  }
  template <class U>
  void Remove(U value) {
    RemoveIf([value](T item) { return item == value; });
  }

 private:
  bool IsSpilled() const { return capacity_ > N; }

  void Grow() {
    const uint32_t capacity = capacity_ * 2;
    T* grown = static_cast<T*>(std::malloc(capacity * sizeof(T)));
    if (!grown) throw std::bad_alloc();
    std::memcpy(grown, data(), size_ * sizeof(T));
    if (IsSpilled()) std::free(spilled_);
    spilled_ = grown;
    capacity_ = capacity;
  }

  union {
    T inPlace_[N];
    T* spilled_;
  };
  uint32_t size_ = 0;
  uint32_t capacity_ = N;
};

}  // namespace core
