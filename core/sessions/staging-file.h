// A staging file that belongs to one transfer: created empty and for the
// owner alone under a name the system picks, so no other transfer, of this
// session or another, can open or truncate it. A staged file that becomes a
// stored file takes the mode the process gives the files it creates.
#pragma once

#include <ovstring.h>

// "<folder>/<prefix><six random characters><suffix>", created exclusively;
// empty when it cannot be created.
String CreateStagingFile(const String &folder, const char *prefix, const char *suffix);

// Gives the complete staging file the mode a file created in its place
// would have had (0666 less the process's umask); false when it cannot.
bool GiveStagedFileCreationMode(const char *path);
