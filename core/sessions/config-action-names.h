// The names of the actions a configuration document brings, checked before
// anything is written: the import makes an action new only under a name no
// action holds, letter case ignored, and stops at the first one it refuses.
#pragma once

#include <ovstring.h>
#include <ovuuid.h>

#include <cstdint>
#include <vector>

class ImportContext;

// One action of the document, in document order, as the import reads it.
struct DocumentActionName
{
   uuid guid;
   String name;
};

// Walks the actions as the import would place them (matched by GUID,
// renamed only under IMPORT_UPDATE_ACTIONS) and logs each new one whose name
// a stored action or an earlier one of the document holds by then. False
// when there is one.
bool ValidateActionNames(const std::vector<DocumentActionName> &actions, uint32_t flags, ImportContext *context);
