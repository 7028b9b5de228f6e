#pragma once
// The page's check of a key script picked by its user, before it starts the program with it:
// a script the program would refuse is refused on the page with the program's own message, and
// the session running meanwhile goes on untouched.

extern "C" {
// Reads the script in file `path` of the page's file system; hands the page
// (Module.placasPage.scriptFault) "" or, in Spanish, the fault the command line gives for it.
void placas_check_key_script(const char* path);
}
