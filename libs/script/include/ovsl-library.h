// OVSL_Library: the server's named collection of compiled scripts. Operators
// store scripts under a name; every part of the system runs them by name,
// and scripts import them as modules.
//
// Thread-safety: one recursive mutex guards the library. createVM,
// getScriptDependencies and fillMessage take it themselves; addScript,
// deleteScript, findScript, findOvslProgram and forEach expect the caller to
// hold it (lock/unlock), possibly across several calls, e.g. to look a script
// up and then use its program.
//
// Invariants: scripts stay in insertion order; names need not be unique and
// name lookups (case-insensitive) take the first match. A script whose
// source did not compile keeps a null program and its diagnostic.
#pragma once

#include "ovsl-compiler.h"
#include <ovmutex.h>
#include <ovstring.h>
#include <ovuuid.h>
#include <atomic>
#include <functional>
#include <vector>

class OVCPMessage;
class OVSL_Environment;
class OVSL_Program;
class OVSL_VM;
class StringList;

#define OVSL_MAX_LIBRARY_SCRIPT_NAME 1023

class OVSL_LibraryScript
{
   uint32_t m_id;
   uuid m_guid;
   String m_name;
   wchar_t *m_source;
   OVSL_Program *m_program;
   OVSL_CompilationDiagnostic m_diagnostic;

public:
   // An unnamed script without source, holding an empty program.
   OVSL_LibraryScript();
   // Takes over the source (malloc'ed; null for none) and compiles it with
   // the environment, which stays the caller's; the name is copied and cut
   // to OVSL_MAX_LIBRARY_SCRIPT_NAME characters.
   OVSL_LibraryScript(uint32_t id, const uuid &guid, const wchar_t *name, wchar_t *source, OVSL_Environment *env);
   OVSL_LibraryScript(const OVSL_LibraryScript &) = delete;
   OVSL_LibraryScript &operator=(const OVSL_LibraryScript &) = delete;
   ~OVSL_LibraryScript();

   uint32_t getId() const { return m_id; }
   const uuid &getGuid() const { return m_guid; }
   const wchar_t *getName() const { return m_name.cstr(); }
   // Null when there is no source.
   const wchar_t *getSourceCode() const { return m_source; }
   // Null when the source did not compile.
   OVSL_Program *getProgram() const { return m_program; }
   bool isValid() const { return m_program != nullptr; }
   const OVSL_CompilationDiagnostic &getDiagnostic() const { return m_diagnostic; }

   // Identifier, name and (when there is one) source.
   void fillMessage(OVCPMessage *msg) const;
   // Identifier at baseId, name at baseId + 1.
   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
};

enum ScriptVMFailureReason : int
{
   SUCCESS = 0,
   SCRIPT_IS_MISSING = 1,
   SCRIPT_IS_EMPTY = 2,
   SCRIPT_LOAD_ERROR = 3,
   SCRIPT_VALIDATION_ERROR = 4
};

// A VM created from a library script: the VM (caller owns it) only with
// reason SUCCESS, else null.
struct ScriptVMHandle
{
   OVSL_VM *vm;
   ScriptVMFailureReason reason;

   explicit ScriptVMHandle(OVSL_VM *vm) : vm(vm), reason(SUCCESS) {}
   explicit ScriptVMHandle(ScriptVMFailureReason reason) : vm(nullptr), reason(reason) {}

   bool isValid() const { return reason == SUCCESS; }
   const wchar_t *failureReasonText() const;
};

class OVSL_Library
{
   Mutex m_mutex;
   std::vector<OVSL_LibraryScript *> m_scripts;
   std::atomic<uint64_t> m_changes{0};

   OVSL_LibraryScript *findFirst(const std::function<bool(const OVSL_LibraryScript *)> &matches) const;
   void deleteFirst(const std::function<bool(const OVSL_LibraryScript *)> &matches);

public:
   OVSL_Library() = default;
   OVSL_Library(const OVSL_Library &) = delete;
   OVSL_Library &operator=(const OVSL_Library &) = delete;
   ~OVSL_Library();

   void lock() { m_mutex.lock(); }
   void unlock() { m_mutex.unlock(); }

   // Counts every script added or deleted, read without the lock: a caller
   // that found no script under a name need not look again until it moves.
   uint64_t changeCount() const { return m_changes.load(std::memory_order_acquire); }

   // Takes ownership.
   void addScript(OVSL_LibraryScript *script);
   // Destroys the first script with that name or identifier, if any.
   void deleteScript(const wchar_t *name);
   void deleteScript(uint32_t id);
   // The first script with that name or identifier, or null; the library
   // keeps it.
   OVSL_LibraryScript *findScript(const wchar_t *name) const;
   OVSL_LibraryScript *findScript(uint32_t id) const;
   // The compiled program of the first script with that name, or null (also
   // when that script did not compile); the library keeps it.
   OVSL_Program *findOvslProgram(const wchar_t *name) const;
   void forEach(const std::function<void(const OVSL_LibraryScript *)> &callback) const;

   // A VM with the named script loaded, or null. The environment is taken
   // over in every case.
   OVSL_VM *createVM(const wchar_t *name, OVSL_Environment *env);
   // The validator decides whether the script may run (SUCCESS or the reason
   // to refuse); the environment is requested only for a script that passed.
   ScriptVMHandle createVM(const wchar_t *name, const std::function<OVSL_Environment *()> &envFactory,
                           const std::function<ScriptVMFailureReason(OVSL_LibraryScript *)> &validator);

   // Names of the modules the named script imports (caller owns), or null
   // when there is no such script or it did not compile.
   StringList *getScriptDependencies(const wchar_t *name);

   // The number of scripts, then identifier and name of script i at
   // VID_LIST_BASE + 2i and the field after it.
   void fillMessage(OVCPMessage *msg);
};
