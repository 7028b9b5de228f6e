#pragma once
// The command line's messages, --help and the window's notices in the user's language: written
// in English here, and looked up in the program's message catalogue (gettext, domain "placas")
// for the language the user's locale names. The emulated screen is not translated: it stays as
// the program has always shown it.

#include <initializer_list>
#include <string>
#include <string_view>

namespace placas {

// Reads the user's language from the environment (LC_ALL, LC_MESSAGES, LANG; LANGUAGE) and
// finds the catalogue: in the folder "locale" beside the program when there is one (a build
// tree), else where the program is installed. Only the messages follow the locale: numbers are
// read and written as they always are. Called once, first thing.
void setUpTranslation();

// `english` in the user's language, its "%s" replaced by `parts` in turn.
std::string translated(std::string_view english,
                       std::initializer_list<std::string_view> parts = {});

}  // namespace placas
