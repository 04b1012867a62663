// A business service check's evaluation: the object's status, the item's
// threshold severity or the script's result against the threshold, and
// the ticket the check opens on entering the failed state and closes on
// leaving it.
#include "ovcore-business-service-check.h"
#include "ovcore-business-service-tickets.h"

#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"

#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovsl.h>
#include <ovsrvflags.h>
#include <ovtext.h>

#include <memory>

namespace
{
// Turns what a check watches into one of three states and opens or closes its ticket when the
// failed state is entered or left. execute picks the evaluation by the check's type and runs it
// under the check's lock, as the methods ending in Locked require. A ticket is closed under that
// same lock, but opened only after it is released, since openTicket takes the lock itself.
// Evaluations that find nothing to judge keep the old state or report normal, so a missing object
// does not fail a check.
constexpr int32_t STATE_NORMAL = static_cast<int32_t>(BusinessServiceState::OPERATIONAL);
constexpr int32_t STATE_MINOR = static_cast<int32_t>(BusinessServiceState::DEGRADED);
constexpr int32_t STATE_CRITICAL = static_cast<int32_t>(BusinessServiceState::FAILED);

// The check's own threshold, or the configured default when it has none.
int32_t EffectiveThreshold(int32_t threshold, const wchar_t *defaultVariable)
{
   // 0 stands for no threshold of its own. If the configuration variable is not set either, 1
   // applies.
   return (threshold != 0) ? threshold : ConfigReadInt(defaultVariable, 1);
}

// The text of the global "$reason" after a run, when the script left one.
String ScriptReason(OVSL_VariableSystem *globals)
{
   if (globals == nullptr)
      return String();
   // The String made here outlives the variable system, which the caller deletes after use.
   OVSL_Variable *variable = globals->find("$reason");
   if ((variable == nullptr) || variable->getValue()->isNull())
      return String();
   const wchar_t *text = variable->getValue()->getValueAsCString();
   return String((text != nullptr) ? text : L"");
}
} // namespace

void BusinessServiceCheck::setFailureReasonLocked(const wchar_t *reason)
{
   // Cuts the text to 255 characters and the terminator, the size of the field.
   wcslcpy(m_failureReason, reason, 256);
}

int32_t BusinessServiceCheck::evaluateScriptLocked()
{
   // There is no program when the script is empty or did not compile.
   if (m_program == nullptr)
      return STATE_NORMAL;
   std::shared_ptr<NetObj> relatedObject = (m_relatedObject != 0) ? FindObjectById(m_relatedObject) : nullptr;
   ScriptVMHandle handle = CreateServerScriptVM(m_program.get(), relatedObject, nullptr);
   if (!handle.isValid())
      return STATE_NORMAL;
   // Owns the VM from here on. The script's result is read from it, so it has to live until the
   // state has been worked out.
   std::unique_ptr<OVSL_VM> vm(handle.vm);
   if (IsServerFlagSet(AF_RESTRICT_SCRIPT_WRITES))
      vm->setSecurityContext(new OVSL_ReadOnlySecurityContext());
   vm->addConstant("OK", vm->createValue(true));
   vm->addConstant("FAIL", vm->createValue(false));
   // Set to null before the run, so that ScriptReason can tell whether the script gave a reason.
   vm->setGlobalVariable("$reason", vm->createValue());
   std::shared_ptr<NetObj> service = FindObjectById(m_serviceId);
   if (service != nullptr)
      vm->setGlobalVariable("$service", service->createOVSLObject(vm.get()));

   OVSL_VariableSystem *globals = nullptr;
   if (!vm->run(0, nullptr, &globals))
   {
      // The error is reported, but a script that breaks off says nothing of the service and counts
      // as normal. The globals are deleted on this path as well as on the normal one.
      ReportScriptError(L"Business service", service.get(), 0, vm->getErrorText(), L"BusinessServiceCheck::%u", m_id);
      delete globals;
      return STATE_NORMAL;
   }

   int32_t state = STATE_NORMAL;
   OVSL_Value *result = vm->getResult();
   // Tested before truth, because a returned string is itself the failure reason: a script
   // returning "disk full" fails with that text. A false result such as FAIL takes its reason from
   // $reason, or a fixed text if that is empty.
   if (result->isStringType())
   {
      state = STATE_CRITICAL;
      setFailureReasonLocked(result->getValueAsCString());
   }
   else if (!result->isTrue())
   {
      state = STATE_CRITICAL;
      String reason = ScriptReason(globals);
      setFailureReasonLocked(reason.isEmpty() ? L"Check script returned error" : reason.cstr());
   }
   delete globals;
   return state;
}

int32_t BusinessServiceCheck::evaluateDciLocked()
{
   std::shared_ptr<NetObj> object = FindObjectById(m_relatedObject);
   // With the object gone or not a data collection target there is nothing to measure. The last
   // state stays, so execute sees no change and touches no ticket.
   if ((object == nullptr) || !object->isDataCollectionTarget())
      return m_state;
   int32_t threshold = EffectiveThreshold(m_statusThreshold, L"BusinessServices.Check.Threshold.DataCollection");
   int severity = static_cast<DataCollectionTarget &>(*object).getDciThresholdSeverity(m_relatedDci);
   // With threshold 3, severity 4 is failed, severity 2 degraded and severity 0 normal. With
   // threshold 1 no positive severity is merely degraded.
   int32_t state = (severity >= threshold) ? STATE_CRITICAL : ((severity == 0) ? STATE_NORMAL : STATE_MINOR);
   // The reason is written only on a change of state, so later polls in the same state leave it
   // alone.
   if ((state != STATE_NORMAL) && (state != m_state))
      setFailureReasonLocked(L"DCI threshold violation");
   return state;
}

// Statuses above critical (unknown, unmanaged, disabled, testing) say
// nothing of the object's health, so they never fail a check.
int32_t BusinessServiceCheck::evaluateObjectLocked()
{
   std::shared_ptr<NetObj> object = FindObjectById(m_relatedObject);
   if (object == nullptr)
      return m_state;
   int32_t threshold = EffectiveThreshold(m_statusThreshold, L"BusinessServices.Check.Threshold.Objects");
   int status = object->getStatus();
   int32_t state;
   // With threshold 3, critical (4) fails the check, while a status above critical also passes
   // this test and is turned back to normal. Below the threshold, anything from warning up is
   // degraded.
   if (status >= threshold)
      state = (status > STATUS_CRITICAL) ? STATE_NORMAL : STATE_CRITICAL;
   else
      state = ((status >= STATUS_WARNING) && (status <= STATUS_CRITICAL)) ? STATE_MINOR : STATE_NORMAL;
   if ((state != STATE_NORMAL) && (state != m_state))
      setFailureReasonLocked(L"Object status threshold violation");
   return state;
}

int32_t BusinessServiceCheck::execute(const std::shared_ptr<BusinessServiceTicketData> &ticketData)
{
   bool opensTicket = false;
   int32_t state;
   {
      LockGuard guard(m_mutex);
      // Kept so that only a change of state acts on tickets: a check that stays failed opens no
      // second one.
      int32_t previous = m_state;
      switch (m_type)
      {
      case BusinessServiceCheckType::SCRIPT:
         m_state = evaluateScriptLocked();
         break;
      case BusinessServiceCheckType::DCI:
         m_state = evaluateDciLocked();
         break;
      case BusinessServiceCheckType::OBJECT:
         m_state = evaluateObjectLocked();
         break;
      default:
         ovlog_debug_tag(L"bizsvc.check", 4, L"BusinessServiceCheck::execute(%ls [%u]) called for undefined check type %d",
                         m_description.cstr(), m_id, static_cast<int>(m_type));
         m_state = STATE_NORMAL;
         break;
      }

      // From normal or degraded to failed, a ticket is to be opened; from failed to either of the
      // others, the current one is closed. A move between normal and degraded touches none.
      if (m_state != previous)
      {
         if (m_state == STATE_CRITICAL)
            opensTicket = true;
         else if (previous == STATE_CRITICAL)
            closeTicketLocked(m_state);
      }
      // Copied under the lock, so the caller gets the state this evaluation produced even if
      // another one follows at once.
      state = m_state;
   }
   if (opensTicket)
      openTicket(ticketData);
   return state;
}

// The ticket's id is taken before the check's lock: it may wait for the
// database's write turn, whose holder, saving the service, waits for the
// check. A check that left the failed state meanwhile opens none.
void BusinessServiceCheck::openTicket(const std::shared_ptr<BusinessServiceTicketData> &ticketData)
{
   uint32_t ticketId = CreateUniqueId(IDG_BUSINESS_SERVICE_TICKET);
   // Without an id no ticket is opened, and ticketData is left untouched. The same holds for the
   // return below.
   if (ticketId == 0)
   {
      ovlog_write_tag(OVLOG_ERROR, L"bizsvc.check", L"Cannot open ticket of business service check [%u]", m_id);
      return;
   }
   LockGuard guard(m_mutex);
   if (m_state != STATE_CRITICAL)
      return;
   m_currentTicketId = ticketId;
   ticketData->ticketId = m_currentTicketId;
   ticketData->checkId = m_id;
   // An empty description can have a null buffer, which wcslcpy must not be given.
   wcslcpy(ticketData->checkDescription, (m_description.cstr() != nullptr) ? m_description.cstr() : L"", 1024);
   ticketData->serviceId = m_serviceId;
   ticketData->timestamp = time(nullptr);
   wcslcpy(ticketData->reason, m_failureReason, 256);
   // Queued last, once every field is filled in.
   QueueTicketOpen(ticketData);
}

void BusinessServiceCheck::closeTicketLocked(int32_t newState)
{
   // The ticket's id has to be passed on before it is cleared. The reason goes too, as it belonged
   // to the failure that has ended.
   QueueTicketClose(m_id, newState, time(nullptr), m_currentTicketId);
   m_currentTicketId = 0;
   m_failureReason[0] = 0;
}

void BusinessServiceCheck::closeTicket()
{
   LockGuard guard(m_mutex);
   // Passes on the state of the last evaluation and does not change it, so this can close the
   // ticket of a check that is still failed.
   closeTicketLocked(m_state);
}
