// The filter script of a rule: the last filter an event meets. A script
// that cannot run lets the event through, so a broken script never
// silences the rule; each such failure is logged with the rule and chain.
#include "epp-rule-scripts.h"

#include "ovcore-events-event-script.h"
#include "ovcore-events-event.h"
#include "ovcore-events-item-lookup.h"
#include "ovcore-events.h"
#include "ovcore-events-rule.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"
#include "script-vm-pool.h"

#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

#include <vector>

// Runs a rule's filter script against an event and supplies the VM helpers for rule scripts.
// matchScript takes a VM from the rule's pool, binds the event, its source and its item, runs the
// program with the event parameters as arguments, and returns the VM after unbinding. Since the VM
// is reused, whatever one run binds must be either removed or overwritten before the next. Load
// and run failures are both logged, and both count as a match.
#define DEBUG_TAG L"event.policy"

// Null is a normal result here: the event names no item, has no source, or its source does not
// collect data. Only an item that should be there and is not gets a debug line.
std::shared_ptr<DCObjectInfo> FindEventDci(const Event &event, const std::shared_ptr<NetObj> &source)
{
   if ((event.getDciId() == 0) || (source == nullptr) || !source->isDataCollectionTarget())
      return nullptr;
   std::shared_ptr<DCObjectInfo> dci = FindEventItemDescriptor(*source, event.getDciId());
   if (dci == nullptr)
      ovlog_debug_tag(DEBUG_TAG, 6, L"Event references DCI [%u] but it cannot be found in event source object", event.getDciId());
   return dci;
}

static void ReportVMFailure(const EPRule &rule, ScriptVMFailureReason reason, const std::shared_ptr<NetObj> &source,
                            const wchar_t *scriptKind)
{
   // An empty script is no error, so matchScript lets its event through without logging anything.
   if ((reason == SUCCESS) || (reason == SCRIPT_IS_EMPTY))
      return;
   ReportScriptError(L"Event processing", source.get(), 0, L"Script load failed", L"EPP::%ls::%u", rule.getChainName(), rule.getId() + 1);
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot create OVSL VM for %ls for event processing policy rule #%u in chain \"%ls\"",
                   scriptKind, rule.getId() + 1, rule.getChainName());
}

// Builds a VM outside the filter pool. A failure is reported here, but the handle comes back
// either way, so the caller must check it before running anything.
ScriptVMHandle CreateRuleScriptVM(const EPRule &rule, const OVSL_Program *program, const Event &event,
                                  const std::shared_ptr<NetObj> &source, const wchar_t *scriptKind)
{
   ScriptVMHandle handle = CreateServerScriptVM(program, source, FindEventDci(event, source));
   ReportVMFailure(rule, handle.reason, source, scriptKind);
   return handle;
}

// The values are created by the given VM and are meant for a run of that same VM. Their order is
// that of the event's parameters, so the first parameter is the script's first argument.
std::vector<OVSL_Value *> EventParameterArguments(OVSL_VM *vm, const Event &event)
{
   const EventParameters &parameters = event.getParameters();
   std::vector<OVSL_Value *> arguments;
   arguments.reserve(parameters.size());
   for (int i = 0; i < parameters.size(); i++)
      arguments.push_back(vm->createValue(parameters.getValue(i)));
   return arguments;
}

static const OVSL_Identifier s_eventGlobal("$event");
static const OVSL_Identifier s_objectGlobals[] = {OVSL_Identifier("$object"), OVSL_Identifier("$node"), OVSL_Identifier("$map"),
                                                  OVSL_Identifier("$isCluster"), OVSL_Identifier("$dci")};

// A pooled VM keeps no event, object or item alive between runs.
static void UnbindEvent(OVSL_VM *vm)
{
   vm->removeGlobalVariable(s_eventGlobal);
   for (const OVSL_Identifier &name : s_objectGlobals)
      vm->removeGlobalVariable(name);
}

static void SetSecurityContext(OVSL_VM *vm)
{
   bool restricted = ((g_flags & AF_RESTRICT_SCRIPT_WRITES) != 0);
   // The flag can change while a VM waits in the pool, so it is compared on each run. A context is
   // created or cleared only when the VM's state differs from the flag; otherwise the existing one
   // stays.
   if (restricted == (vm->getSecurityContext() != nullptr))
      return;
   vm->setSecurityContext(restricted ? new OVSL_ReadOnlySecurityContext() : nullptr);
}

static void SetFilterGlobals(OVSL_VM *vm, Event *event)
{
   SetEventScriptGlobal(vm, event);
   // Resetting this to a null value keeps a message set by an earlier run in the same VM from
   // being taken for this event.
   vm->setGlobalVariable("CUSTOM_MESSAGE", vm->createValue());
   vm->setGlobalVariable("EVENT_CODE", vm->createValue(event->getCode()));
   vm->setGlobalVariable("SEVERITY", vm->createValue(event->getSeverity()));
   vm->setGlobalVariable("SEVERITY_TEXT", vm->createValue(GetStatusAsText(event->getSeverity(), true)));
   vm->setGlobalVariable("OBJECT_ID", vm->createValue(event->getSourceId()));
   vm->setGlobalVariable("EVENT_TEXT", vm->createValue(event->getMessage().cstr()));
}

// A string, boolean or number left in "CUSTOM_MESSAGE" becomes the event's message.
static void TakeCustomMessage(Event *event, OVSL_VariableSystem *globals)
{
   if (globals == nullptr)
      return;
   OVSL_Variable *variable = globals->find("CUSTOM_MESSAGE");
   // The comparison relies on the order of the data type constants: types below OVSL_VALUE_STRING,
   // such as the null value set before the run, leave the event's message alone.
   if ((variable != nullptr) && (variable->getValue()->getDataType() >= OVSL_VALUE_STRING))
      event->setCustomMessage(variable->getValue()->getValueAsCString());
}

bool EPRule::matchScript(Event *event, const std::shared_ptr<NetObj> &source) const
{
   // No program means either no filter script or one that failed to compile; the event passes in
   // both cases.
   if (m_filterProgram == nullptr)
      return true;
   std::shared_ptr<DCObjectInfo> dci = FindEventDci(*event, source);
   ScriptVMFailureReason reason;
   std::unique_ptr<PooledScriptVM> pooled = m_filterVMs->take(m_filterProgram, &reason);
   // Without a VM there is nothing to unbind or release, so returning here skips the cleanup
   // below.
   if (pooled == nullptr)
   {
      ReportVMFailure(*this, reason, source, L"evaluation script");
      return true;
   }
   OVSL_VM *vm = pooled->vm.get();
   SetupServerScriptVM(vm, source, dci);
   SetSecurityContext(vm);
   SetFilterGlobals(vm, event);

   std::vector<OVSL_Value *> arguments = EventParameterArguments(vm, *event);
   OVSL_VariableSystem *globals = nullptr;
   // Stays true when the run fails, which is what lets the event through.
   bool matched = true;
   if (vm->run(static_cast<int>(arguments.size()), arguments.data(), &globals))
   {
      matched = vm->getResult()->isTrue();
      // A script that rejects the event cannot change its message, even if it set CUSTOM_MESSAGE.
      if (matched)
         TakeCustomMessage(event, globals);
   }
   else
   {
      ReportScriptError(L"Event processing", source.get(), 0, vm->getErrorText(), L"EPP::%ls::%u", m_chainName.cstr(), m_id + 1);
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG,
                      L"Failed to execute filter script for event processing policy rule #%u in chain \"%ls\" (%ls)", m_id + 1,
                      m_chainName.cstr(), vm->getErrorText());
   }
   // The globals must outlive TakeCustomMessage, which reads from them. The pointer starts as
   // null, so deleting it is harmless if the run never filled it.
   delete globals;
   // Unbinding has to come before the release, because after that another run may take the VM. The
   // plain globals such as EVENT_CODE stay behind and are overwritten by SetFilterGlobals next
   // time.
   UnbindEvent(vm);
   m_filterVMs->release(std::move(pooled));
   return matched;
}
