#pragma once
// The keys of a page: a browser names each key it is given (KeyboardEvent.key), as the character
// it types or as a word for the keys without one. This turns those names into the keys the key
// queue carries, the same ones the window gives for the same keys.

#include <string>
#include <string_view>

namespace placas {

// "Enter", "Escape", "Backspace", "Tab", the arrows, "Home", "End", "PageUp", "PageDown",
// "Insert", "Delete" and "F1" to "F10" give their keys; a single character (UTF-8) gives its
// code-page-437 character. Anything else, characters without a code-page-437 form and those
// whose byte is below 32 (Enter, Esc and the like have their own names) give "".
std::string keyOfWebKey(std::string_view name);

}  // namespace placas
