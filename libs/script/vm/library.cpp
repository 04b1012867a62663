// The library's container side: ownership, lookups, listings and VM
// creation from a stored script.
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsl-library.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>
#include <ovstrlist.h>
#include <ovtext.h>
#include <algorithm>

// Keeps a list of owned scripts, finds them by name or id, and turns a stored program into a
// runnable VM. Lookups and deletions share one pattern: a predicate picks the first match in list
// order. Adding or deleting a script also advances m_changes. VM creation, the dependency query
// and the message listing hold m_mutex while they work; the plain lookups, additions, deletions
// and forEach take no lock themselves.
const wchar_t *ScriptVMHandle::failureReasonText() const
{
   switch (reason)
   {
      case SUCCESS:
         return L"Success";
      case SCRIPT_IS_MISSING:
         return L"Script not found";
      case SCRIPT_IS_EMPTY:
         return L"Script is empty";
      case SCRIPT_LOAD_ERROR:
         return L"Script load error";
      case SCRIPT_VALIDATION_ERROR:
         return L"Script validation error";
   }
   // Reached only for a reason outside the cases above.
   return L"Unknown";
}

OVSL_Library::~OVSL_Library()
{
   for (OVSL_LibraryScript *script : m_scripts)
      delete script;
}

OVSL_LibraryScript *OVSL_Library::findFirst(const std::function<bool(const OVSL_LibraryScript *)> &matches) const
{
   auto it = std::find_if(m_scripts.begin(), m_scripts.end(), matches);
   return (it != m_scripts.end()) ? *it : nullptr;
}

// Of several matches only the earliest goes; without a match the change counter stays as it is.
void OVSL_Library::deleteFirst(const std::function<bool(const OVSL_LibraryScript *)> &matches)
{
   auto it = std::find_if(m_scripts.begin(), m_scripts.end(), matches);
   if (it == m_scripts.end())
      return;
   // Erasing drops only the pointer, so the script is deleted first, while the iterator still
   // reaches it.
   delete *it;
   m_scripts.erase(it);
   // Counted after the list has changed: a reader that acquires the new count also sees the
   // change.
   m_changes.fetch_add(1, std::memory_order_release);
}

static std::function<bool(const OVSL_LibraryScript *)> NamedLike(const wchar_t *name)
{
   // Captures the pointer, not the text, so name must outlive the predicate. Case is ignored.
   return [name](const OVSL_LibraryScript *script) { return ov_wcsicmp(script->getName(), name) == 0; };
}

static std::function<bool(const OVSL_LibraryScript *)> WithId(uint32_t id)
{
   return [id](const OVSL_LibraryScript *script) { return script->getId() == id; };
}

// Takes ownership and does not check for duplicates: with "Tools" already stored, a later "TOOLS"
// stays hidden from lookups by name.
void OVSL_Library::addScript(OVSL_LibraryScript *script)
{
   m_scripts.push_back(script);
   m_changes.fetch_add(1, std::memory_order_release);
}

void OVSL_Library::deleteScript(const wchar_t *name)
{
   deleteFirst(NamedLike(name));
}

void OVSL_Library::deleteScript(uint32_t id)
{
   deleteFirst(WithId(id));
}

OVSL_LibraryScript *OVSL_Library::findScript(const wchar_t *name) const
{
   return findFirst(NamedLike(name));
}

OVSL_LibraryScript *OVSL_Library::findScript(uint32_t id) const
{
   return findFirst(WithId(id));
}

OVSL_Program *OVSL_Library::findOvslProgram(const wchar_t *name) const
{
   OVSL_LibraryScript *script = findScript(name);
   return (script != nullptr) ? script->getProgram() : nullptr;
}

// The callback must not add or delete scripts, since the loop is still walking the list.
void OVSL_Library::forEach(const std::function<void(const OVSL_LibraryScript *)> &callback) const
{
   for (const OVSL_LibraryScript *script : m_scripts)
      callback(script);
}

// The VM copies what it needs from the program, so the script may be
// replaced or deleted while the VM runs.
static OVSL_VM *LoadIntoNewVM(const OVSL_Program *program, OVSL_Environment *env)
{
   auto vm = new OVSL_VM(env);
   if (vm->load(program))
      return vm;
   delete vm;
   return nullptr;
}

// Takes over env: it is deleted here when no program is found, else handed to the new VM.
OVSL_VM *OVSL_Library::createVM(const wchar_t *name, OVSL_Environment *env)
{
   LockGuard guard(m_mutex);
   OVSL_Program *program = findOvslProgram(name);
   if (program == nullptr)
   {
      delete env;
      return nullptr;
   }
   return LoadIntoNewVM(program, env);
}

ScriptVMHandle OVSL_Library::createVM(const wchar_t *name, const std::function<OVSL_Environment *()> &envFactory,
                                      const std::function<ScriptVMFailureReason(OVSL_LibraryScript *)> &validator)
{
   LockGuard guard(m_mutex);
   OVSL_LibraryScript *script = findScript(name);
   if (script == nullptr)
      return ScriptVMHandle(SCRIPT_IS_MISSING);
   if (!script->isValid())
      return ScriptVMHandle(SCRIPT_VALIDATION_ERROR);
   if (!validator)
      return ScriptVMHandle(SCRIPT_IS_MISSING);
   ScriptVMFailureReason reason = validator(script);
   if (reason != SUCCESS)
      return ScriptVMHandle(reason);
   // The factory runs only after every check has passed, so a refused script creates no
   // environment. Like the validator, it runs with m_mutex held.
   OVSL_VM *vm = LoadIntoNewVM(script->getProgram(), envFactory());
   return (vm != nullptr) ? ScriptVMHandle(vm) : ScriptVMHandle(SCRIPT_LOAD_ERROR);
}

StringList *OVSL_Library::getScriptDependencies(const wchar_t *name)
{
   LockGuard guard(m_mutex);
   OVSL_Program *program = findOvslProgram(name);
   return (program != nullptr) ? program->getRequiredModules(false) : nullptr;
}

void OVSL_Library::fillMessage(OVCPMessage *msg)
{
   LockGuard guard(m_mutex);
   msg->setField(VID_NUM_SCRIPTS, static_cast<uint32_t>(m_scripts.size()));
   uint32_t fieldId = VID_LIST_BASE;
   for (const OVSL_LibraryScript *script : m_scripts)
   {
      script->fillMessage(msg, fieldId);
      // Each script takes two ids, its id and its name: the third one fills VID_LIST_BASE + 4 and
      // + 5.
      fieldId += 2;
   }
}
