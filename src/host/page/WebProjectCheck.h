#pragma once
// The page's reading of a project file, for its form "Proyecto": the form's own file checked as
// it is edited, and a file picked in "Cargar proyecto.toml" read into the form, both refused with
// the program's own line where --proyecto would refuse them.

extern "C" {
// Reads the project file `path` of the page's file system (a fault names it by its file name)
// and hands the page Module.placasPage.projectRead(fault, values): "" and the values as JSON
// (host/project/ProjectValues.h), or the fault in Spanish and "".
void placas_read_project(const char* path);
}
