// Life of a VM: construction, destruction, and the process-wide registry
// through which every VM can be asked to stop.
#include <ovsl-vm.h>
#include "fused-code.h"
#include <unordered_set>

namespace
{
// Registration, unregistration and stopAll exclude one another; the
// registry lives until the process ends so that VMs destroyed during static
// destruction still find it.
struct Registry
{
   // Guards machines. stopAll holds it for its whole loop, so no VM in the set can finish
   // unregistering while its members are being written.
   Mutex lock;
   // Plain pointers without ownership: the constructor inserts, the destructor erases, and nothing
   // is deleted through this set.
   std::unordered_set<OVSL_VM *> machines;
};

Registry &GetRegistry()
{
   // The first call creates the registry, and C++ makes that initialisation thread-safe. Only the
   // pointer is static, so no destructor runs for the registry at exit.
   static Registry *registry = new Registry();
   return *registry;
}
} // namespace

// The VM owns env from here on, passed in or created, since the destructor deletes it. A storage
// passed in stays the caller's and must outlive its use here; only the fallback kept in
// m_localStorage is deleted.
OVSL_VM::OVSL_VM(OVSL_Environment *env, OVSL_Storage *storage)
    : OVSL_ValueManager(256, 64), m_env((env != nullptr) ? env : new OVSL_Environment()), m_instructions(0, 256), m_functions(0, 64),
      m_externalFunctions(0, 16), m_modules(0, 8), m_frameKeys(nullptr), m_frameKeyCount(-1), m_callFacts(nullptr), m_fusedCode(nullptr), m_defaultEntry(UINT32_MAX), m_constants(nullptr), m_globals(nullptr), m_locals(nullptr),
      m_expressionVariables(nullptr), m_contextVariables(nullptr), m_contextObject(nullptr),
      m_askedAttributeName(nullptr), m_askedAttributeHash(0), m_expressionVariablesOut(nullptr),
      m_freeScopes(nullptr), m_detachedGlobals(nullptr), m_spareArguments(nullptr), m_storage(storage), m_localStorage(nullptr), m_securityContext(nullptr), m_userData(nullptr), m_traceStream(nullptr),
      m_callDepth(0), m_callRoom(0), m_argvDepth(-1), m_bindCounter(1), m_cp(-1), m_stopFlag(false), m_stopOwnRun(false), m_stopCondition(true), m_result(nullptr),
      m_errorCode(0), m_errorLine(0), m_errorModule(-1), m_errorText(nullptr), m_assertMessage(nullptr), m_objects(64),
      m_objectHandles(64), m_variables(256)
{
   memset(m_argvCounters, 0, sizeof(m_argvCounters));
   m_globals = new OVSL_VariableSystem(this, VS_TYPE_GLOBAL);
   if (m_storage == nullptr)
   {
      m_localStorage = new OVSL_LocalStorage(this);
      m_storage = m_localStorage;
   }
   // Registering comes last, so stopAll meets a VM whose stop flag and condition are already
   // constructed.
   Registry &registry = GetRegistry();
   LockGuard guard(registry.lock);
   registry.machines.insert(this);
}

OVSL_VM::~OVSL_VM()
{
   {
      // Leaving the registry comes before any teardown. A stopAll already running finishes with
      // this VM first, and a later one no longer finds it. The inner block releases the lock
      // before the long cleanup.
      Registry &registry = GetRegistry();
      LockGuard guard(registry.lock);
      registry.machines.erase(this);
   }

   // Scopes first: their restore points write into the code.
   delete m_locals;
   delete m_expressionVariables;
   delete m_globals;
   delete m_constants;
   delete m_contextVariables;
   delete m_detachedGlobals;
   if (m_spareArguments != nullptr)
      releaseValue(m_spareArguments);
   while (m_freeScopes != nullptr)
   {
      // The link lives inside the scope being deleted, so it is read first.
      OVSL_VariableSystem *next = m_freeScopes->m_nextFree;
      delete m_freeScopes;
      m_freeScopes = next;
   }
   releaseValue(m_contextObject);
   releaseValue(m_result);
   while (!m_dataStack.isEmpty())
      releaseValue(m_dataStack.pop());
   releaseCode();
   MemFree(m_frameKeys);
   MemFree(m_callFacts);
   delete m_fusedCode;
   delete m_localStorage;
   delete m_securityContext;
   MemFree(m_errorText);
   MemFree(m_assertMessage);
   delete m_env;
}

bool OVSL_VM::waitForStop(uint32_t timeout)
{
   return m_stopCondition.wait(timeout);
}

void OVSL_VM::stop()
{
   // Written before the release store below, so a thread that sees that store with an acquire load
   // also sees this flag. stopAll leaves it alone, which tells a stop aimed at this VM from a
   // process-wide one.
   m_stopOwnRun.store(true, std::memory_order_relaxed);
   m_stopFlag.store(true, std::memory_order_release);
   m_stopCondition.set();
}

void OVSL_VM::stopAll()
{
   Registry &registry = GetRegistry();
   LockGuard guard(registry.lock);
   for (OVSL_VM *vm : registry.machines)
   {
      vm->m_stopFlag.store(true, std::memory_order_relaxed);
      vm->m_stopCondition.set();
   }
}
