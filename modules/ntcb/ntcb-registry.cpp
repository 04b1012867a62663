// The registry of terminal sessions, their identifier pool and the module's
// life cycle (ntcb-registry.h).
#include "ntcb-log-tags.h"
#include "ntcb-registry.h"

#include "ntcb-listener.h"
#include "ntcb-session.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovshutdown.h>
#include <ovsrvconsole.h>
#include <ovthread.h>
#include <ovtime.h>

#include <atomic>
#include <map>
#include <vector>

namespace
{
// Read threads end at their next read once disconnected; this only bounds a
// thread stuck elsewhere.
constexpr int64_t SHUTDOWN_WAIT_MS = 10000;

WritePreferringRWLock s_lock;
std::map<int32_t, std::shared_ptr<NtcbDeviceSession>> s_sessions;
// A stack: the identifier returned last is handed out first.
std::vector<int32_t> s_freeIds;
size_t s_position = 0;
THREAD s_listenerThread = INVALID_THREAD_HANDLE;

size_t SessionCount()
{
   s_lock.readLock();
   size_t count = s_sessions.size();
   s_lock.unlock();
   return count;
}
} // namespace

bool InitNtcbModule(Config *config)
{
   SetNtcbListenerConfiguration(static_cast<uint16_t>(config->getValueAsInt(L"/NTCB/ListenerPort", 2000)));
   int32_t limit = config->getValueAsInt(L"/NTCB/MaxDeviceSessions", 256);
   s_lock.writeLock();
   s_freeIds.clear();
   for (int32_t id = 0; id < limit; id++)
      s_freeIds.push_back(id);
   s_position = 0;
   s_lock.unlock();
   return true;
}

void StartNtcbListener()
{
   ovlog_debug_tag(NTCB_MODULE_TAG, 2, L"Starting NTCB listener");
   s_listenerThread = ThreadCreateEx(RunNtcbListener);
}

bool RegisterNtcbSession(const std::shared_ptr<NtcbDeviceSession> &session)
{
   s_lock.writeLock();
   if (s_position >= s_freeIds.size())
   {
      s_lock.unlock();
      ovlog_write_tag(OVLOG_WARNING, NTCB_MODULE_TAG, L"Too many device sessions open - unable to accept new device connection");
      return false;
   }
   int32_t id = s_freeIds[s_position++];
   session->setId(id);
   s_sessions[id] = session;
   s_lock.unlock();
   ovlog_debug_tag(NTCB_MODULE_TAG, 3, L"Device session with ID %d registered", id);
   if (!ThreadCreate([session] { session->readLoop(); }))
   {
      UnregisterNtcbSession(id);
      ovlog_write_tag(OVLOG_ERROR, NTCB_MODULE_TAG, L"Cannot create device session service thread");
   }
   return true;
}

void UnregisterNtcbSession(int32_t id)
{
   s_lock.writeLock();
   // After shutdown the pool is gone and a late thread returns nothing.
   if (s_sessions.erase(id) > 0 && s_position > 0)
      s_freeIds[--s_position] = id;
   s_lock.unlock();
   ovlog_debug_tag(NTCB_MODULE_TAG, 3, L"Device session with ID %d unregistered", id);
}

void PrintNtcbSessions(ServerConsole *console)
{
   console->printf(L" ID  | Address         | Device\n");
   console->printf(L"-----+-----------------+-----------------------------------------------\n");
   s_lock.readLock();
   for (const auto &[id, session] : s_sessions)
   {
      wchar_t address[64];
      console->printf(L" %3d | %-15ls | %ls\n", id, session->getPeerAddress().toString(address), session->getDeviceName().c_str());
   }
   s_lock.unlock();
}

void ShutdownNtcbModule()
{
   ovlog_debug_tag(NTCB_MODULE_TAG, 2, L"Waiting for NTCB listener thread to stop");
   StopNtcbListener();
   if (s_listenerThread != INVALID_THREAD_HANDLE)
   {
      ThreadJoin(s_listenerThread);
      s_listenerThread = INVALID_THREAD_HANDLE;
   }
   ovlog_debug_tag(NTCB_MODULE_TAG, 2, L"Terminating active NTCB sessions");
   s_lock.readLock();
   for (const auto &[id, session] : s_sessions)
      session->disconnect();
   s_lock.unlock();
   int64_t deadline = GetMonotonicClockTime() + SHUTDOWN_WAIT_MS;
   size_t open;
   while ((open = SessionCount()) > 0 && GetMonotonicClockTime() < deadline)
      ThreadSleepMs(50);
   if (open > 0)
      ovlog_write_tag(OVLOG_WARNING, NTCB_MODULE_TAG, L"%d NTCB device sessions did not stop in time", static_cast<int>(open));
   s_lock.writeLock();
   s_freeIds.clear();
   s_position = 0;
   s_lock.unlock();
   ovlog_debug_tag(NTCB_MODULE_TAG, 2, L"NTCB module shutdown completed");
}
