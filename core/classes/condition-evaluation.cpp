// A condition's evaluation: its script runs over the current values of the
// inputs, and a result that differs from the state moves the condition to
// the other status and posts the event of the change.
#include "ovcore-classes-condition.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-events-builder.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"

#include <ovlog.h>
#include <ovsl-array.h>
#include <ovsl-program.h>
#include <ovsl-table.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

#include <vector>

// Evaluates a condition by running its compiled script over the inputs' current values and turning
// the result into a status. check() copies what it needs from the condition under the mutex, then
// reads the inputs and runs the script with the mutex released. A successful run goes through
// applyResult(), which stores the new state by moveTo() and posts an event when the active flag
// flipped. A failed run sets the status to unknown and leaves the flag alone. Parents recalculate
// their status at the end if this one changed.
static const wchar_t DEBUG_TAG_CONDITION[] = L"obj.condition";
static const OVSL_Identifier s_valuesName("$values");

// Each input yields a value, even when its object is gone, is no data collection target, lacks the
// item or has a table without data. Those cases give the value of a bare createValue(), so the
// script's arguments keep the positions of the inputs.
OVSL_Value *ConditionObject::readInputValue(OVSL_VM *vm, const INPUT_DCI &input)
{
   std::shared_ptr<NetObj> object = FindObjectById(input.nodeId, -1);
   if ((object == nullptr) || !object->isDataCollectionTarget())
      return vm->createValue();
   std::shared_ptr<DCObject> item = static_cast<DataCollectionTarget &>(*object).getDCObjectById(input.id, 0);
   if (item == nullptr)
      return vm->createValue();
   // An item answers with its function applied over the given number of polls. Any other type is
   // cast to a table, whose last value is handed over whole, without regard to function and polls.
   if (item->getType() == DCO_TYPE_ITEM)
      return static_cast<DCItem &>(*item).getValueForOVSL(vm, input.function, input.polls);
   std::shared_ptr<Table> table = static_cast<DCTable &>(*item).getLastValue();
   return (table != nullptr) ? OVSL_TableClass::createValue(vm, table) : vm->createValue();
}

// The flag is kept apart from the status because a failed run changes the status alone. The next
// successful run compares its result with this flag, not with the status.
void ConditionObject::moveTo(int status, bool active)
{
   m_mutex.lock();
   m_isActive = active;
   m_mutex.unlock();
   setCompoundStatus(status);
}

void ConditionObject::postStateEvent(uint32_t code, uint32_t sourceObject, int previousStatus, int currentStatus)
{
   // A source object of 0 means that the event comes from the system's own source.
   EventBuilder(code, (sourceObject != 0) ? sourceObject : GetSystemEventSourceId())
       .param(L"conditionObjectId", id)
       .param(L"conditionObjectName", name)
       .param(L"previousConditionStatus", static_cast<int32_t>(previousStatus))
       .param(L"currentConditionStatus", static_cast<int32_t>(currentStatus))
       .post();
}

// Moves the state by one successful run's result.
void ConditionObject::applyResult(bool result, int previousStatus)
{
   m_mutex.lock();
   // The old flag has to be read before moveTo() overwrites it, or no change could be seen.
   bool wasActive = m_isActive;
   int status = result ? m_activeStatus : m_inactiveStatus;
   uint32_t eventCode = result ? m_activationEventCode : m_deactivationEventCode;
   uint32_t sourceObject = m_sourceObject;
   m_mutex.unlock();
   // The status is set even when the flag stays as it was. An active condition whose script failed
   // has status unknown and a flag still true; a later true result brings back the active status
   // here, and no second activation event follows.
   moveTo(status, result);
   if (result == wasActive)
   {
      ovlog_debug_tag(DEBUG_TAG_CONDITION, 6, result ? L"Condition \"%ls\" [%u] still active" : L"Condition \"%ls\" [%u] still inactive",
                      name, id);
      return;
   }
   postStateEvent(eventCode, sourceObject, previousStatus, status);
   ovlog_debug_tag(DEBUG_TAG_CONDITION, 6, result ? L"Condition \"%ls\" [%u] activated" : L"Condition \"%ls\" [%u] deactivated", name, id);
}

// The inputs' values as the script's arguments, and again in "$values"
// from index 1.
static std::vector<OVSL_Value *> SetInputValues(OVSL_VM *vm, const StructArray<INPUT_DCI> &inputs,
                                                OVSL_Value *(*readInputValue)(OVSL_VM *, const INPUT_DCI &))
{
   std::vector<OVSL_Value *> values;
   auto valueArray = new OVSL_Array(vm);
   for (const INPUT_DCI &input : inputs)
   {
      OVSL_Value *value = readInputValue(vm, input);
      values.push_back(value);
      // The value is pushed first, so size() is already its index: the first input lands at 1, the
      // third at 3.
      valueArray->set(static_cast<int>(values.size()), vm->createValue(static_cast<const OVSL_Value *>(value)));
   }
   vm->setGlobalVariable(s_valuesName, vm->createValue(valueArray));
   return values;
}

void ConditionObject::check()
{
   m_mutex.lock();
   if ((m_script == nullptr) || (m_status == STATUS_UNMANAGED) || IsServerFlagSet(AF_SHUTDOWN))
   {
      m_mutex.unlock();
      return;
   }
   int previousStatus = m_status;
   StructArray<INPUT_DCI> inputs = m_inputs;
   // The VM is created from m_script while the mutex is held, since setScript() replaces that
   // program.
   ScriptVMHandle handle = CreateServerScriptVM(m_script.get(), self(), nullptr);
   m_mutex.unlock();
   if (!handle.isValid())
   {
      // An empty script ends the check quietly. Other failures are reported too, and in both cases
      // the status and the flag stay as they were.
      if (handle.reason != SCRIPT_IS_EMPTY)
      {
         ovlog_debug_tag(DEBUG_TAG_CONDITION, 6, L"Cannot create VM for evaluation script for condition %ls [%u] (%ls)", name, id,
                         handle.failureReasonText());
         ReportScriptError(L"Object", this, 0, handle.failureReasonText(), L"Condition::%ls", name);
      }
      return;
   }
   OVSL_VM *vm = handle.vm;
   if (IsServerFlagSet(AF_RESTRICT_SCRIPT_WRITES))
      vm->setSecurityContext(new OVSL_ReadOnlySecurityContext());
   // readInputValue is passed as a plain function pointer, so it has to remain a static member.
   std::vector<OVSL_Value *> values = SetInputValues(vm, inputs, readInputValue);

   ovlog_debug_tag(DEBUG_TAG_CONDITION, 6, L"Running evaluation script for condition %ls [%u]", name, id);
   if (vm->run(static_cast<int>(values.size()), values.data()))
   {
      applyResult(vm->getResult()->isTrue(), previousStatus);
   }
   else
   {
      ovlog_debug_tag(DEBUG_TAG_CONDITION, 6, L"Cannot execute evaluation script for condition %ls [%u] (%ls)", name, id,
                      vm->getErrorText());
      ReportScriptError(L"Object", this, 0, vm->getErrorText(), L"Condition::%ls", name);
      setCompoundStatus(STATUS_UNKNOWN);
   }
   // The result and the error text are read from the VM, so it is deleted after both branches are
   // done with them.
   delete vm;

   if (getStatus() != previousStatus)
   {
      for (const std::shared_ptr<NObject> &parent : parentListSnapshot())
         static_cast<NetObj &>(*parent).calculateCompoundStatus(false);
   }
}
