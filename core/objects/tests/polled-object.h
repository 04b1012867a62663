// A polled object for the poll manager's tests: status and configuration
// polls that record their order, the status poll held until the test lets
// it end, and the owner's flags and poll times as a test sets them.
#pragma once

#include "netobj-test-object.h"

#include <ovcore-objects-pollable.h>
#include <ovmutex.h>

#include <string>
#include <vector>

class PolledObject : public TestObject, public Pollable
{
 public:
   PolledObject(uint32_t objectId, uint32_t pollTypes) : TestObject(objectId, L"polled"), Pollable(this, pollTypes) {}

   void statusPoll(PollerInfo *, ClientSession *, uint32_t) override
   {
      record(L"status");
      m_statusRelease.wait(INFINITE);
      record(L"status ended");
      statusPollState().complete(1);
   }
   void configurationPoll(PollerInfo *, ClientSession *, uint32_t) override
   {
      record(L"configuration");
      configurationPollState().complete(1);
   }

   void releaseStatusPolls() { m_statusRelease.set(); }
   std::vector<std::wstring> polls() const
   {
      LockGuard guard(m_pollsLock);
      return m_polls;
   }
   void setRuntimeFlags(uint32_t flags) { m_runtimeFlags = flags; }
   uint32_t runtimeFlags() const { return m_runtimeFlags; }
   void setObjectStatus(int32_t status) { m_status = status; }
   PollState &state(int index) { return const_cast<PollState &>(getPollState(index)); }

 private:
   void record(const wchar_t *poll)
   {
      LockGuard guard(m_pollsLock);
      m_polls.push_back(poll);
   }

   Condition m_statusRelease{true};
   mutable Mutex m_pollsLock;
   std::vector<std::wstring> m_polls;
};
