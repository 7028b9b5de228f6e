#pragma once
// Memory just allocated is given its pages by the system one fault at a time, as each is first
// written; a page fault costs far more than writing the page. This asks for all of them at once,
// or, for large blocks that are mostly never written, leaves them all to come as written.

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace placas {

// Has the system give the whole pages of [data, data + bytes) at once, ready to be written (their
// contents are not changed). False when it gave none: no whole page, or a system that cannot be
// asked; the pages then come as they are written, as they would anyway.
bool provideWritablePages(void* data, std::size_t bytes);

// Grows `values` to `size` elements, the new ones value-initialised (0 for numbers), with the
// pages of its storage given at once. A vector as large already is left as it is.
template <class T>
void growWithPagesGiven(std::vector<T>& values, std::size_t size) {
  if (values.size() >= size) return;
  values.reserve(size);
  provideWritablePages(values.data(), size * sizeof(T));
  values.resize(size);
}

// A block of `bytes` that reads as zeros throughout and whose pages, when it is large, are taken
// from the system only as they are first written: until then, reading one reads the page of
// zeros that the whole system shares, and it counts against no one. Null when there is none.
// Give it back with releaseZeroedBlock and the same size.
void* takeZeroedBlock(std::size_t bytes);
void releaseZeroedBlock(void* data, std::size_t bytes);

// The allocator of vectors whose storage comes from takeZeroedBlock. A new element is left as
// that storage holds it, which is 0 for the numbers it is for, so that making a large vector
// writes nothing. That holds for storage just taken only: grow such a vector from empty (a vector
// shrunk and grown again within its capacity would keep what its old elements held).
template <class T>
struct ZeroedPagesAllocator {
  static_assert(std::is_arithmetic_v<T>, "all bits 0 must be the value 0");
  using value_type = T;
  ZeroedPagesAllocator() = default;
  template <class U>
  explicit ZeroedPagesAllocator(const ZeroedPagesAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* data = takeZeroedBlock(count * sizeof(T));
    if (data == nullptr) throw std::bad_alloc();
    return static_cast<T*>(data);
  }
  void deallocate(T* data, std::size_t count) noexcept {
    releaseZeroedBlock(data, count * sizeof(T));
  }
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;  // left as the zeroed storage holds it
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const ZeroedPagesAllocator&, const ZeroedPagesAllocator&) { return true; }
};

// The standard allocator, except that a new element of a trivial type is left unwritten: for
// tables whose every element is written by their owner, possibly on other threads, which then
// also take the pages' faults.
template <class T>
struct UnwrittenAllocator : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = UnwrittenAllocator<U>;
  };
  UnwrittenAllocator() = default;
  template <class U>
  explicit UnwrittenAllocator(const UnwrittenAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

}  // namespace placas
