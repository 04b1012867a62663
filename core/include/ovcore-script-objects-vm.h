// Scripts the server runs for its objects: compiling them, preparing a VM
// for a library script with the object's globals, and reporting their
// errors to the log and as the script error event.
//
// Thread-safety: any thread; a VM belongs to the thread that created it.
#pragma once

#include <ovsl-library.h>

#include <memory>

// Room for a formatted script name of 1023 characters.
constexpr size_t SCRIPT_NAME_SIZE = 1024;

class DCObjectInfo;
class NetObj;
class OVSL_Program;
class OVSL_Value;
class OVSL_VM;

// A new program, the caller's; null on a compilation error, which is
// reported under the script name formatted from nameFormat. Warnings go to
// the debug log.
OVSL_Program *CompileServerScript(const wchar_t *source, const wchar_t *context, const NetObj *object, uint32_t dciId,
                                  const wchar_t *nameFormat, ...);

// A VM for the library script of that name (letter case ignored) with the
// server environment and the object's globals: reason SCRIPT_IS_MISSING
// without such a script, SCRIPT_VALIDATION_ERROR when it did not compile,
// SCRIPT_IS_EMPTY when it does nothing; dci, when given, is "$dci".
ScriptVMHandle CreateServerScriptVM(const wchar_t *scriptName, const std::shared_ptr<NetObj> &object,
                                    const std::shared_ptr<DCObjectInfo> &dci);
// A VM loaded with a compiled program (which stays the caller's), prepared
// the same way: SCRIPT_IS_EMPTY for a null or empty program,
// SCRIPT_LOAD_ERROR when it cannot be loaded.
ScriptVMHandle CreateServerScriptVM(const OVSL_Program *program, const std::shared_ptr<NetObj> &object,
                                    const std::shared_ptr<DCObjectInfo> &dci);

// "Hook::", a hook name of up to 253 characters and the terminator.
constexpr size_t MAX_HOOK_SCRIPT_NAME = 260;
// A VM for the hook script of that hook ("Hook::" and the name) prepared
// for the object, as CreateServerScriptVM gives it.
ScriptVMHandle FindHookScript(const wchar_t *hookName, const std::shared_ptr<NetObj> &object);

// Sets "$object", "$node" (a node), "$map" (a network map) and "$isCluster"
// for the object, and "$dci" for the descriptor when given. Without an
// object it sets nothing, "$dci" included: an item is only ever read
// through the object that owns it. Returns the VM.
OVSL_VM *SetupServerScriptVM(OVSL_VM *vm, const std::shared_ptr<NetObj> &object, const std::shared_ptr<DCObjectInfo> &dci);
// The same globals from the object's script object, whose reference it
// takes over; "$node" or "$map" that an object of another class left goes.
// Returns the number of globals set to the script object.
int SetObjectGlobals(OVSL_VM *vm, const NetObj &object, OVSL_Value *scriptObject);

// Logs the error and posts the script error event, with the script name
// formatted from nameFormat. context names the calling operation. Of each
// period's errors the first 999 are reported; the 1000th logs and posts
// once that reporting stops, and later ones are dropped until the period
// ends.
void ReportScriptError(const wchar_t *context, const NetObj *object, uint32_t dciId, const wchar_t *errorText, const wchar_t *nameFormat,
                       ...);

// Opens a new period of script errors every ten minutes on the "MAIN"
// thread pool, the first ten minutes from now; the event processor's start
// calls it once. Nothing happens without that pool.
void StartScriptErrorPeriods();
// Ends the current period at once (the periodic task's work).
void ResetScriptErrorCounter();
