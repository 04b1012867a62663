// Library scripts marked as AI tools, offered to the model as "ovsl-"
// functions. The function keeps the script's name, not the script, and
// the runner of the script layer finds it in the library at each call, so
// a reloaded or deleted script never leaves a dangling function.
#include "ai-debug-tags.h"
#include "ovcore-ai-functions.h"
#include "ovcore-objects-netobj.h"

#include <ovlog.h>
#include <ovsl-library.h>
#include <ovsl-program.h>
#include <ovunicode.h>

#include <map>

namespace
{
// Turns library scripts into functions the model can call. Registering derives the function name
// from the script's name and takes the description and the object flag from its metadata. A call
// goes through the stored handler to RunScriptFunction, which resolves and checks the object
// before it hands over to s_runner. s_scripts records which script holds a function name and is
// kept in step with the function registry under that registry's lock.
const char OBJECT_CONTEXT_ERROR[] = "Error: invalid or missing object context; valid object must be provided for this tool";

// Null until SetAIToolScriptRunner is called; until then a tool call gets an error text.
AIToolScriptRunner s_runner = nullptr;
// Function name to script, for the library's own checks; under the registry lock.
std::map<std::string, const OVSL_LibraryScript *> s_scripts;

bool IsMetadataTrue(const OVSL_LibraryScript *script, const wchar_t *key)
{
   // A script without a program counts as having no metadata. Only "true" and "yes" in any letter
   // case switch a flag on, so "1" reads as false.
   const wchar_t *value = (script->getProgram() != nullptr) ? script->getProgram()->getMetadata().get(key) : nullptr;
   return (value != nullptr) && ((wcscasecmp(value, L"true") == 0) || (wcscasecmp(value, L"yes") == 0));
}

std::string FunctionName(const OVSL_LibraryScript *script)
{
   char *utf8 = UTF8StringFromWideString(script->getName());
   std::string name = std::string("ovsl-") + utf8;
   MemFree(utf8);
   if (name.size() > 255)
      name.resize(255);
   // "Net::Ping" becomes "ovsl-Net__Ping". Scripts "a:b" and "a_b" therefore share the name
   // "ovsl-a_b".
   for (char &c : name)
      if (c == ':')
         c = '_';
   return name;
}

std::string RunScriptFunction(const std::wstring &scriptName, bool objectContext, json_t *arguments, uint32_t userId)
{
   json_t *reference = json_object_get(arguments, "object");
   std::shared_ptr<NetObj> object;
   // Only a non-empty JSON string counts as a reference; an object given to a script that does not
   // ask for one is still looked up, checked and passed on.
   if (json_is_string(reference) && (*json_string_value(reference) != 0))
   {
      object = FindObjectByNameOrId(json_string_value(reference), -1);
      if ((object != nullptr) && !object->checkAccessRights(userId, OBJECT_ACCESS_READ))
         return "Error: access denied";
   }
   // Reached with a null object both when no reference came and when the lookup found nothing, so
   // both get the same answer.
   if (objectContext && (object == nullptr))
      return OBJECT_CONTEXT_ERROR;
   if (s_runner == nullptr)
      return "Error: cannot create script VM";
   const char *args = json_string_value(json_object_get(arguments, "args"));
   return s_runner(scriptName.c_str(), object, (args != nullptr) ? args : "", userId);
}
} // namespace

void SetAIToolScriptRunner(AIToolScriptRunner runner)
{
   s_runner = runner;
}

void RegisterAIFunctionScriptHandler(OVSL_LibraryScript *script, bool takeLock)
{
   bool objectContext = IsMetadataTrue(script, L"object_context");
   std::string name = FunctionName(script);
   const wchar_t *metadataDescription = (script->getProgram() != nullptr) ? script->getProgram()->getMetadata().get(L"description") : nullptr;
   std::string description = "No description provided.";
   if (metadataDescription != nullptr)
   {
      char *utf8 = UTF8StringFromWideString(metadataDescription);
      description = utf8;
      MemFree(utf8);
   }
   std::vector<AssistantFunctionParameter> parameters = {
       {"args", "optional argument list as a single string (description should define expected arguments)"}};
   if (objectContext)
   {
      parameters.emplace_back("object", "ID or name of Orvane object providing context for this function");
      description += " This function requires object context; provide object ID or name using 'object' parameter.";
   }
   std::wstring scriptName = script->getName();
   // A caller that already holds the registry lock passes false. The lookup, the registration and
   // the s_scripts entry have to happen under one hold of it.
   if (takeLock)
      LockAIFunctionRegistry();
   // Asked before registering, since afterwards the name would be found in any case.
   bool taken = (FindAIFunction(name.c_str()) != nullptr);
   RegisterAIAssistantFunction(name.c_str(), description.c_str(), parameters,
                               [scriptName, objectContext](json_t *arguments, uint32_t userId)
                               { return RunScriptFunction(scriptName, objectContext, arguments, userId); });
   if (!taken)
      s_scripts.emplace(name, script);
   if (takeLock)
      UnlockAIFunctionRegistry();
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 4, L"Registered AI function handler provided by script \"%ls\"", script->getName());
}

void UnregisterAIFunctionScriptHandler(OVSL_LibraryScript *script)
{
   std::string name = FunctionName(script);
   LockAIFunctionRegistry();
   bool removed = false;
   auto it = s_scripts.find(name);
   // The pointer comparison makes this a no-op for a script that does not hold the name, so the
   // holder's function stays registered.
   if ((it != s_scripts.end()) && (it->second == script))
   {
      s_scripts.erase(it);
      removed = UnregisterAIAssistantFunction(name.c_str());
   }
   UnlockAIFunctionRegistry();
   if (removed)
      ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 4, L"Unregistered AI function handler from script \"%ls\"", script->getName());
}

void ForEachAIFunctionScript(const std::function<void(const wchar_t *name, const OVSL_LibraryScript *script)> &callback)
{
   // The callback runs with the registry lock held and must not unregister a script, as erasing
   // the current entry would invalidate the loop.
   LockAIFunctionRegistry();
   for (const auto &entry : s_scripts)
      callback(entry.second->getName(), entry.second);
   UnlockAIFunctionRegistry();
}
