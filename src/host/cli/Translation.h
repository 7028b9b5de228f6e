#pragma once
// The command line's messages, --help and the window's notices in the user's language: written
// in English here, and looked up in the program's message catalogue (gettext, domain "placas")
// for the language the user's locale names. Windows has no gettext: there the catalogue is
// compiled into the program (CompiledCatalogue.h) and the language chosen by messagesInSpanish.
// The emulated screen is not translated: it stays as the program has always shown it.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace placas {

// Reads the user's language from the environment (LC_ALL, LC_MESSAGES, LANG; LANGUAGE) and
// finds the catalogue (on Windows, where the catalogue is the program's own, does nothing): in the
// folder "locale" beside the program when there is one (a build tree), else where the program is
// installed. Only the messages follow the locale: numbers are read and written as they always are.
// Called once, first thing.
void setUpTranslation();

// Whether the messages are Spanish, chosen as gettext chooses where there is no gettext: the
// locale is the first of LC_ALL, LC_MESSAGES and LANG that is set (`variable` reads them), and
// where none is, the system's language (`systemSpanish`: the user's language on Windows). The
// locale "C" or "POSIX" means English; any other lets LANGUAGE, a list such as "fr:es", come
// first: its first language with a catalogue (Spanish alone has one) wins, and a list without
// one, or with "C" first, means English.
bool messagesInSpanish(const std::function<const char*(const char*)>& variable, bool systemSpanish);

// `english` in the user's language, its "%s" replaced by `parts` in turn.
std::string translated(std::string_view english,
                       std::initializer_list<std::string_view> parts = {});

}  // namespace placas
