// A condition's life outside its evaluation: construction with the
// defaults, the due check and the body of its status poll, and the cache
// size its inputs ask of the items.
#include "ovcore-classes-condition.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-events-codes.h"

#include <ovsl-program.h>

#include <ctime>

// Sets up a condition, decides when it is due, and answers questions about its state under the
// mutex. lockForStatusPoll() claims the condition by setting the queued flag; statusPoll() then
// runs check() and releases the claim, so a successful claim must be followed by a poll.
ConditionObject::ConditionObject()
    : Pollable(this, POLL_TYPE_STATUS), m_activationEventCode(SYS_CONDITION_ACTIVATED), m_deactivationEventCode(SYS_CONDITION_DEACTIVATED),
      m_activeStatus(STATUS_MAJOR), m_inactiveStatus(STATUS_NORMAL)
{
}

ConditionObject::ConditionObject(bool hidden) : ConditionObject()
{
   m_isHidden = hidden;
   m_creationTime = time(nullptr);
}

ConditionObject::~ConditionObject()
{
   MemFree(m_scriptSource);
}

bool ConditionObject::isUsingEvent(uint32_t eventCode) const
{
   LockGuard guard(m_mutex);
   return (m_activationEventCode == eventCode) || (m_deactivationEventCode == eventCode);
}

bool ConditionObject::lockForStatusPoll()
{
   LockGuard guard(m_mutex);
   // The interval has to be exceeded: with a last poll at 1000 and an interval of 60, 1060 is too
   // early and 1061 is due.
   if ((m_status == STATUS_UNMANAGED) || m_queuedForPolling || m_isDeleted ||
       (static_cast<time_t>(time(nullptr) - m_lastPoll) <= static_cast<time_t>(g_conditionPollingInterval)))
      return false;
   m_queuedForPolling = true;
   return true;
}

void ConditionObject::statusPoll(PollerInfo *, ClientSession *, uint32_t)
{
   // The flag stays set while the script runs, which keeps a second poll from being queued. The
   // interval counts from the end of the check.
   check();
   LockGuard guard(m_mutex);
   m_queuedForPolling = false;
   m_lastPoll = time(nullptr);
}

uint32_t ConditionObject::getCacheSizeForDCI(uint32_t dciId) const
{
   LockGuard guard(m_mutex);
   for (const INPUT_DCI &input : m_inputs)
   {
      if (input.id != dciId)
         continue;
      // Functions 0 and 3 need a fixed number of values whatever polls says.
      if (input.function == 0)
         return 1;
      if (input.function == 3)
         return 2;
      return static_cast<uint32_t>(input.polls);
   }
   return 0;
}

bool ConditionObject::isActive() const
{
   LockGuard guard(m_mutex);
   return m_isActive;
}

StructArray<INPUT_DCI> ConditionObject::getInputs() const
{
   LockGuard guard(m_mutex);
   return m_inputs;
}
