// The registry of AI functions that library scripts provide, by function
// name. The library registers and unregisters its AI-tool scripts under its
// own lock, so the registry never holds a script the library has freed.
#include "ovcore-ai-functions.h"

#include <ovlog.h>
#include <ovmutex.h>
#include <ovsl-library.h>

#include <map>
#include <string>

namespace
{
const wchar_t AI_FUNCTIONS_DEBUG_TAG[] = L"ai.functions";

Mutex s_lock;
std::map<std::wstring, OVSL_LibraryScript *> s_functions;
} // namespace

void LockAIFunctionRegistry()
{
   s_lock.lock();
}

void UnlockAIFunctionRegistry()
{
   s_lock.unlock();
}

void RegisterAIFunctionScriptHandler(OVSL_LibraryScript *script, bool takeLock)
{
   if (takeLock)
      s_lock.lock();
   s_functions[script->getName()] = script;
   if (takeLock)
      s_lock.unlock();
   ovlog_debug_tag(AI_FUNCTIONS_DEBUG_TAG, 4, L"Registered AI function handler from script \"%ls\"", script->getName());
}

void UnregisterAIFunctionScriptHandler(OVSL_LibraryScript *script)
{
   s_lock.lock();
   auto entry = s_functions.find(script->getName());
   bool registered = (entry != s_functions.end()) && (entry->second == script);
   if (registered)
      s_functions.erase(entry);
   s_lock.unlock();
   if (registered)
      ovlog_debug_tag(AI_FUNCTIONS_DEBUG_TAG, 4, L"Unregistered AI function handler from script \"%ls\"", script->getName());
}

void ForEachAIFunctionScript(const std::function<void(const wchar_t *name, const OVSL_LibraryScript *script)> &callback)
{
   s_lock.lock();
   for (const auto &entry : s_functions)
      callback(entry.first.c_str(), entry.second);
   s_lock.unlock();
}
