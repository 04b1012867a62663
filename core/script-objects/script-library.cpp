// The server's script library: every script of the table, compiled, in one
// library that lookups, VMs and imports share. Loads replace it whole;
// single scripts are mirrored after each change of their row. AI-tool
// scripts are offered to the AI assistant while the library holds them.
#include "ovcore-script-objects.h"
#include "script-library-rows.h"

#include "ovcore-ai-functions.h"
#include "ovcore-script-objects-vm.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsl-library.h>
#include <ovtext.h>

#include <vector>

static const wchar_t LIBRARY_DEBUG_TAG[] = L"scripts";

OVSL_Library *GetServerScriptLibrary()
{
   static OVSL_Library library;
   return &library;
}

namespace
{
// Every row of the table compiled, in row order; false when the select fails.
bool ReadAllLibraryScripts(std::vector<OVSL_LibraryScript *> *scripts)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT script_id,guid,script_name,script_code FROM script_library");
   if (result == nullptr)
   {
      DBConnectionPoolReleaseConnection(hdb);
      return false;
   }
   int count = DBGetNumRows(result);
   scripts->reserve(count);
   for (int i = 0; i < count; i++)
   {
      wchar_t name[MAX_SCRIPT_NAME_LENGTH + 1];
      DBGetField(result, i, 2, name, MAX_SCRIPT_NAME_LENGTH + 1);
      OVSL_LibraryScript *script =
          CompileLibraryScript(DBGetFieldUInt32(result, i, 0), DBGetFieldGUID(result, i, 1), name, DBGetField(result, i, 3, nullptr, 0));
      scripts->push_back(script);
      ovlog_debug_tag(LIBRARY_DEBUG_TAG, 2, L"Script %ls added to library", script->getName());
   }
   DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   return true;
}

// Removes the script from the library, withdrawing its AI function first.
// The caller holds the library's lock.
void RemoveLibraryScript(OVSL_Library *library, OVSL_LibraryScript *script)
{
   if (IsAIToolScript(script))
      UnregisterAIFunctionScriptHandler(script);
   library->deleteScript(script->getId());
}

// Adds the script (taken over) and offers it to the AI assistant when it is
// an AI tool. The caller holds the library's lock and the registry's.
void InstallLibraryScript(OVSL_Library *library, OVSL_LibraryScript *script)
{
   library->addScript(script);
   if (IsAIToolScript(script))
      RegisterAIFunctionScriptHandler(script, false);
}
} // namespace

void LoadScripts()
{
   std::vector<OVSL_LibraryScript *> scripts;
   if (!ReadAllLibraryScripts(&scripts))
      return;

   // One swap under both locks: no lookup sees a half-loaded library and the
   // AI assistant never keeps a script freed here.
   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   LockAIFunctionRegistry();
   std::vector<uint32_t> current;
   library->forEach([&current](const OVSL_LibraryScript *script) { current.push_back(script->getId()); });
   for (uint32_t id : current)
      RemoveLibraryScript(library, library->findScript(id));
   for (OVSL_LibraryScript *script : scripts)
      InstallLibraryScript(library, script);
   UnlockAIFunctionRegistry();
   library->unlock();
}

void ValidateScripts()
{
   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   library->forEach(
       [](const OVSL_LibraryScript *script)
       {
          if (!script->isValid())
             ReportScriptError(L"ValidateScripts", nullptr, 0, script->getDiagnostic().errorText.cstr(), L"%ls", script->getName());
       });
   library->unlock();
}

void ReloadScript(uint32_t id)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   OVSL_LibraryScript *script = ReadLibraryScript(hdb, id);
   DBConnectionPoolReleaseConnection(hdb);
   if (script == nullptr)
   {
      ovlog_debug_tag(LIBRARY_DEBUG_TAG, 3, L"ReloadScript: failed to load script with ID %u from database", id);
      return;
   }

   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   LockAIFunctionRegistry();
   OVSL_LibraryScript *old = library->findScript(id);
   if (old != nullptr)
      RemoveLibraryScript(library, old);
   InstallLibraryScript(library, script);
   UnlockAIFunctionRegistry();
   library->unlock();
}

bool IsValidScriptId(uint32_t id)
{
   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   bool found = (library->findScript(id) != nullptr);
   library->unlock();
   return found;
}

void UnloadScript(uint32_t id)
{
   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   OVSL_LibraryScript *script = library->findScript(id);
   if (script != nullptr)
      RemoveLibraryScript(library, script);
   library->unlock();
}
