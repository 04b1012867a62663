// The console's object commands: dumps of objects chosen by GUID,
// identifier or name pattern, and the tree of parents above one object.
#include "ovcore-objects-console.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"
#include "object-parent-tree.h"

#include <ovsrvconsole.h>
#include <ovtext.h>

#include <cerrno>
#include <cwchar>

// The whole text as a number other than 0, in the base its prefix gives; a
// negative number wraps around as an identifier does.
static bool ParseObjectId(const wchar_t *text, uint32_t *id)
{
   wchar_t *end;
   errno = 0;
   long long value = wcstoll(text, &end, 0);
   if (*text == 0 || *end != 0 || errno == ERANGE || value == 0)
      return false;
   *id = static_cast<uint32_t>(value);
   return true;
}

void DumpObjects(ServerConsole *console, const wchar_t *filter)
{
   if (filter != nullptr)
   {
      uuid guid = uuid::parse(filter);
      if (!guid.isNull())
      {
         std::shared_ptr<NetObj> object = g_idxObjectByGUID.get(guid.getValue());
         if (object != nullptr)
            DumpObject(console, object);
         else
            console->printf(L"Object with GUID %ls not found\n", filter);
         return;
      }
      uint32_t id;
      if (ParseObjectId(filter, &id))
      {
         std::shared_ptr<NetObj> object = FindObjectById(id);
         if (object != nullptr)
            DumpObject(console, object);
         else
            console->printf(L"Object with ID %u not found\n", id);
         return;
      }
   }

   std::unique_ptr<SharedObjectArray<NetObj>> objects =
       g_idxObjectById.getObjects([filter](NetObj *object) { return filter == nullptr || MatchStringW(filter, object->getName(), false); });
   for (int i = 0; i < objects->size(); i++)
      DumpObject(console, objects->getShared(i));
}

void ShowObjectParents(ServerConsole *console, const wchar_t *text)
{
   uint32_t id;
   std::shared_ptr<NetObj> object;
   if (ParseObjectId(text, &id))
   {
      object = FindObjectById(id);
      if (object == nullptr)
      {
         console->printf(L"Object with ID %u not found\n", id);
         return;
      }
   }
   else
   {
      object = FindObjectByName(text);
      if (object == nullptr)
      {
         console->printf(L"Object with name \"%ls\" not found\n", text);
         return;
      }
   }
   PrintParentTree(console, object);
   console->write(L"\n");
}
