// The running active discovery cycle as the metrics and the console see it,
// and the thread's wake-up.
#include "ovcore-topology-active-discovery.h"
#include "ovcore-topology-discovery.h"

#include <ovmutex.h>
#include <ovsrvconsole.h>

#include <memory>
#include <mutex>

namespace
{
std::mutex s_cycleLock;
std::unique_ptr<ObjectArray<InetAddressListElement>> s_cycleRanges;
bool s_running = false;
int s_rangeIndex = -1;

// Automatic reset: a wait consumes the wake-up, and one set while the thread
// scans stays set until its next wait.
Condition s_wakeup(false);

const wchar_t *RangeStateText(int range)
{
   if (range < s_rangeIndex)
      return L"\x1b[32mcompleted\x1b[0m";
   if (range == s_rangeIndex)
      return L"\x1b[33mprocessing\x1b[0m";
   return L"\x1b[36mpending\x1b[0m";
}
} // namespace

bool IsActiveDiscoveryRunning()
{
   std::lock_guard<std::mutex> guard(s_cycleLock);
   return s_running;
}

String GetCurrentActiveDiscoveryRange()
{
   std::lock_guard<std::mutex> guard(s_cycleLock);
   if (!s_running || (s_cycleRanges == nullptr) || (s_rangeIndex < 0) || (s_rangeIndex >= s_cycleRanges->size()))
      return String();
   return s_cycleRanges->get(s_rangeIndex)->toString();
}

bool BeginActiveDiscoveryCycle(ObjectArray<InetAddressListElement> *ranges)
{
   std::unique_ptr<ObjectArray<InetAddressListElement>> owned(ranges);
   if ((owned == nullptr) || owned->isEmpty())
      return false;
   std::lock_guard<std::mutex> guard(s_cycleLock);
   s_cycleRanges = std::move(owned);
   s_rangeIndex = -1;
   s_running = true;
   return true;
}

void SetActiveDiscoveryRangeIndex(int index)
{
   std::lock_guard<std::mutex> guard(s_cycleLock);
   s_rangeIndex = index;
}

void EndActiveDiscoveryCycle()
{
   std::lock_guard<std::mutex> guard(s_cycleLock);
   s_running = false;
   s_rangeIndex = -1;
   s_cycleRanges.reset();
}

void ShowActiveDiscoveryState(ServerConsole *console)
{
   std::lock_guard<std::mutex> guard(s_cycleLock);
   if (!s_running || (s_cycleRanges == nullptr))
   {
      console->write(L"Active discovery poller is \x1b[1;34mSLEEPING\x1b[0m\n");
      return;
   }
   console->write(L"Active discovery poller is \x1b[1;32mRUNNING\x1b[0m\n");
   console->write(L"Address ranges:\n");
   for (int i = 0; i < s_cycleRanges->size(); i++)
      console->printf(L"   %-36ls %ls\n", s_cycleRanges->get(i)->toString().cstr(), RangeStateText(i));
}

void WakeupActiveDiscoveryThread()
{
   s_wakeup.set();
}

bool WaitForActiveDiscoveryWakeup(uint32_t timeoutMs)
{
   return s_wakeup.wait(timeoutMs);
}
