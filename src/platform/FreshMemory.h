#pragma once
// Memory just allocated is given its pages by the system one fault at a time, as each is first
// written; a page fault costs far more than writing the page. This asks for all of them at once.

#include <cstddef>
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

}  // namespace placas
