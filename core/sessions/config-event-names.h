// The names of the event templates a configuration document brings, checked
// before anything is written: a name is unique among event templates, so
// the import of a template whose name another holds would fail half-way.
#pragma once

#include <ovstring.h>
#include <ovuuid.h>

#include <algorithm>
#include <cstdint>
#include <vector>

class ImportContext;

// A GUID as the import log writes it: "N/A" for none.
String ImportLogGuid(const uuid &guid);

// The first of the elements a validation placed so far that the match accepts, or null.
template <typename T, typename Match> const T *FindPlaced(const std::vector<T> &placed, Match match)
{
   auto it = std::find_if(placed.begin(), placed.end(), match);
   return (it != placed.end()) ? &*it : nullptr;
}

// A code the document gives a template without GUID is used only in the
// system range; any other is replaced by a new one.
inline bool IsSystemEventCode(int64_t code)
{
   return (code >= 0) && (code < 100000);
}

// One event template of the document, in document order, as the import reads it.
struct DocumentEventName
{
   uuid guid;
   int64_t code; // used only without GUID
   String name;
};

// Walks the templates as the import would place them (matched by GUID, else
// by system code or name; renamed only under IMPORT_UPDATE_EVENT_TEMPLATES)
// and logs each one whose name a stored template or an earlier one of the
// document holds by then. False when there is one.
bool ValidateEventNames(const std::vector<DocumentEventName> &events, uint32_t flags, ImportContext *context);
