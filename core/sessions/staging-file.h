// A staging file that belongs to one transfer: created empty and for the
// owner alone under a name the system picks, so no other transfer, of this
// session or another, can open or truncate it.
#pragma once

#include <ovstring.h>

// "<folder>/<prefix><six random characters><suffix>", created exclusively;
// empty when it cannot be created.
String CreateStagingFile(const String &folder, const char *prefix, const char *suffix);
