// File names that outside input supplies for a file the server keeps in a
// folder of its own: only the last part of the name is used, so no name can
// reach above or beside that folder.
//
// Thread-safety: none needed; the function keeps no state.
#pragma once

#include "ovstring.h"

// The part after the last '/' or '\' (clients may send either); empty when
// that part is empty, "." or "..", which name no file of the folder.
String GetCleanFileName(const wchar_t *name);
