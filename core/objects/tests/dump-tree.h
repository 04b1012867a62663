// Objects placed in the store with the identifiers a test gives them, and
// what the console prints about them through a string-buffer console.
#pragma once

#include "lookup-tree.h"
#include "objects/object-identity.h"

#include <ovcore-objects-console.h>
#include <ovsrvbufferconsole.h>
#include <ovtext.h>

#include <string>

// Inserts the object as the store inserts a loaded one, under the id.
template <typename T> std::shared_ptr<T> Place(std::shared_ptr<T> object, uint32_t id)
{
   ObjectIdentity::setId(*object, id);
   ObjectIdentity::setGuid(*object, uuid::generate());
   NetObjInsert(object, false, false);
   return object;
}

// The classes' own lines come from the registry the test main fills.
inline std::wstring ShowObjects(const wchar_t *filter)
{
   StringBufferConsole console;
   DumpObjects(&console, filter);
   return console.getOutput().cstr();
}

inline std::wstring ShowParents(const wchar_t *text)
{
   StringBufferConsole console;
   ShowObjectParents(&console, text);
   return console.getOutput().cstr();
}

// The built-in root every tree hangs from.
class TestNetwork : public NetObj
{
 public:
   TestNetwork()
   {
      wcslcpy(name, L"Entire Network", NAME_SIZE);
   }
   int getObjectClass() const override { return OBJECT_NETWORK; }
};
