// The folder of the server's plug-ins (modules, device drivers, notification
// drivers): the configured "LibraryDirectory", or the installation's library
// folder when none is configured.
#pragma once

#include <ovdl.h>
#include <ovstring.h>

#include <vector>

String GetServerLibraryFolder();

// Full paths of the folder's files with that extension (".ndd"; letter case
// ignored), sorted, so plug-ins load in the same order on every start. None
// when the folder cannot be read.
std::vector<String> ListPluginLibraries(const String &folder, const char *extension);

// The library at that full path, or null with the error line
// "Unable to load module" logged under the tag.
HMODULE OpenPluginLibrary(const String &path, const wchar_t *logTag);
