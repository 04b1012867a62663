// Changes of the server's script library that clients ask for: names looked
// up, scripts created, updated, renamed and deleted. The library is not
// stored yet, so the changes last as long as the process.
#include "ovcore-kernel-ids.h"
#include "ovcore-script-env-server.h"
#include "ovcore-script-objects.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsl-library.h>
#include <ovtext.h>
#include <ovstring.h>
#include <ovunicode.h>

#include <cwctype>

namespace
{
// Letters, digits, "_" and the ":" of "Hook::Name", starting with a letter
// or "_"; other texts would not name the script in an import.
bool IsValidScriptName(const wchar_t *name)
{
   if ((name[0] == 0) || !(iswalpha(name[0]) || (name[0] == L'_')))
      return false;
   for (const wchar_t *c = name; *c != 0; c++)
      if (!iswalnum(*c) && (*c != L'_') && (*c != L':'))
         return false;
   return true;
}

// Compiles the source (taken over) and puts the script in place of any
// script with its identifier.
void InstallScript(OVSL_Library *library, uint32_t id, const uuid &guid, const wchar_t *name, wchar_t *source)
{
   OVSL_ServerEnv env;
   auto script = new OVSL_LibraryScript(id, guid, name, source, &env);
   library->deleteScript(id);
   library->addScript(script);
}

} // namespace

bool GetScriptName(uint32_t id, wchar_t *buffer, size_t size)
{
   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   const OVSL_LibraryScript *script = library->findScript(id);
   if (script != nullptr)
      wcslcpy(buffer, script->getName(), size);
   library->unlock();
   return script != nullptr;
}

uint32_t ResolveScriptName(const wchar_t *name)
{
   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   const OVSL_LibraryScript *script = library->findScript(name);
   uint32_t id = (script != nullptr) ? script->getId() : 0;
   library->unlock();
   return id;
}

uint32_t UpdateScriptFromMessage(const OVCPMessage &request, uint32_t *id)
{
   *id = 0;
   if (!request.isFieldExist(VID_SCRIPT_CODE))
      return RCC_INVALID_REQUEST;
   wchar_t name[256];
   request.getFieldAsString(VID_NAME, name, 256);
   if (!IsValidScriptName(name))
      return RCC_INVALID_SCRIPT_NAME;
   char *sourceUtf8 = request.getFieldAsUtf8String(VID_SCRIPT_CODE);
   wchar_t *source = WideStringFromUTF8String(sourceUtf8);
   MemFree(sourceUtf8);

   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   const OVSL_LibraryScript *existing = library->findScript(name);
   uint32_t scriptId = (existing == nullptr) ? CreateUniqueId(IDG_SCRIPT) : existing->getId();
   uuid guid = (existing == nullptr) ? uuid::generate() : existing->getGuid();
   InstallScript(library, scriptId, guid, name, source);
   library->unlock();

   *id = scriptId;
   return RCC_SUCCESS;
}

uint32_t RenameScript(uint32_t id, const wchar_t *newName)
{
   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   const OVSL_LibraryScript *script = library->findScript(id);
   uint32_t rcc = RCC_SUCCESS;
   if (script == nullptr)
      rcc = RCC_INVALID_SCRIPT_ID;
   else if (!IsValidScriptName(newName))
      rcc = RCC_INVALID_SCRIPT_NAME;
   else
      InstallScript(library, id, script->getGuid(), newName, MemCopyStringW(script->getSourceCode()));
   library->unlock();
   return rcc;
}

uint32_t DeleteScript(uint32_t id)
{
   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   bool found = (library->findScript(id) != nullptr);
   if (found)
      library->deleteScript(id);
   library->unlock();
   return found ? RCC_SUCCESS : RCC_INVALID_SCRIPT_ID;
}
