// Names of the data types of collected values, by code, for CodeToText and
// CodeFromText; shared by the server, its modules and the database manager.
#pragma once

#include <ovtext.h>

extern const CodeLookupElement g_dciDataTypeNames[];
