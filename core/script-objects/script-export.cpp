// The export record of a library script: what an import needs to make it
// again on another server.
#include "ovcore-script-objects.h"

#include <ovjson.h>
#include <ovsl-library.h>

#include <jansson.h>

json_t *CreateScriptExportRecord(uint32_t id)
{
   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   OVSL_LibraryScript *script = library->findScript(id);
   json_t *record = nullptr;
   if (script != nullptr)
   {
      record = json_object();
      json_object_set_new(record, "guid", json_string_w(script->getGuid().toString().cstr()));
      json_object_set_new(record, "name", json_string_w(script->getName()));
      json_object_set_new(record, "code", json_string_w((script->getSourceCode() != nullptr) ? script->getSourceCode() : L""));
   }
   library->unlock();
   return record;
}
