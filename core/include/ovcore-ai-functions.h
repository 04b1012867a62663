// The AI assistant's global functions that library scripts provide: a
// script whose program is marked as AI tool is offered to the assistant
// under its name. Until the assistant is built it only keeps the
// registrations; nothing calls the functions yet.
//
// Thread-safety: any thread. The registry's lock is recursive, so a caller
// may hold it across several changes (LockAIFunctionRegistry) and register
// with takeLock false inside.
#pragma once

#include <functional>

class OVSL_LibraryScript;

void LockAIFunctionRegistry();
void UnlockAIFunctionRegistry();

// Registers the script (which stays the library's) as the function of its
// name, in place of any function of that name. takeLock false: the caller
// holds the registry lock.
void RegisterAIFunctionScriptHandler(OVSL_LibraryScript *script, bool takeLock);
// Removes the function the script provides, if it is registered.
void UnregisterAIFunctionScriptHandler(OVSL_LibraryScript *script);
// Every registered function's name and script, under the registry lock.
void ForEachAIFunctionScript(const std::function<void(const wchar_t *name, const OVSL_LibraryScript *script)> &callback);
