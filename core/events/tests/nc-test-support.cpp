// The notification channel tests' helpers: the subsystem started once with the test drivers,
// posted events and retry waits recorded, the drivers' calls, and the log rows awaited.
#include "nc-test-support.h"

#include "core-db-environment.h"
#include "netobj-test-object.h"

#include <ovcore-kernel-config.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects.h>
#include <ovrcc.h>
#include <ovthread.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <thread>

namespace
{
// Guards the hold flag and both recordings, because the callbacks below can run on a channel's
// worker thread while a test reads or clears them.
std::mutex s_lock;
std::condition_variable s_released;
bool s_holdWaits = false;
std::vector<PostedEvent> s_events;
std::vector<uint32_t> s_waits;
} // namespace

void *DriverSymbol(const char *library, const char *symbol)
{
   // RTLD_NOLOAD yields a handle only for a library that is already loaded, so a driver nobody
   // loaded gives null instead of a second, unused copy with empty records.
   std::string path = std::string(NCD_TEST_ROOT "/ncdrv/") + library;
   void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
   if (handle == nullptr)
      return nullptr;
   void *address = dlsym(handle, symbol);
   // Drops just the reference that dlopen added. The address stays valid as long as the subsystem
   // itself keeps the driver loaded.
   dlclose(handle);
   return address;
}

void StartNotificationSubsystem()
{
   static bool started = false;
   if (started)
      return;
   started = true;
   wcslcpy(g_orvanedLibDir, String(NCD_TEST_ROOT).cstr(), MAX_PATH);
   g_idxObjectById.put(SERVER_NODE_ID, std::make_shared<TestObject>(SERVER_NODE_ID, L"server"));
   g_dwMgmtNode = SERVER_NODE_ID;
   // Both hooks go in before drivers and channels are loaded, so nothing raised or waited for from
   // then on escapes the recordings.
   SetEventObserver(
       [](const PostedEvent &event)
       {
          std::lock_guard<std::mutex> guard(s_lock);
          s_events.push_back(event);
       });
   SetNotificationRetryWait(
       [](uint32_t seconds)
       {
          std::unique_lock<std::mutex> guard(s_lock);
          // Recorded before blocking, so a test can tell from RetryWaits that the worker has
          // reached its wait. The wait gives up s_lock, which keeps the other helpers usable while
          // the worker stalls.
          s_waits.push_back(seconds);
          s_released.wait(guard, [] { return !s_holdWaits; });
          // After false the worker goes on to its next attempt, without any real time having
          // passed.
          return false;
       });
   LoadNotificationChannelDrivers();
   LoadNotificationChannels();
   // The workers and the log writer must end before the statics they use.
   std::atexit(ShutdownNotificationChannels);
}

std::vector<std::string> DriverCalls(const char *library)
{
   std::vector<std::string> calls;
   auto get = reinterpret_cast<void (*)(std::vector<std::string> *)>(DriverSymbol(library, "TestNcdCalls"));
   if (get != nullptr)
      get(&calls);
   return calls;
}

void ClearDriverCalls(const char *library)
{
   auto clear = reinterpret_cast<void (*)()>(DriverSymbol(library, "TestNcdClearCalls"));
   if (clear != nullptr)
      clear();
}

std::vector<std::string> CallsOfChannel(const std::string &channel, const char *library)
{
   std::vector<std::string> calls;
   for (const std::string &call : DriverCalls(library))
   {
      // The separator is part of the comparison, so channel "held" does not match calls of
      // "held2". A record "recipients|a|subject|body|(null)" comes back as
      // "a|subject|body|(null)".
      if (call.compare(0, channel.size() + 1, channel + "|") == 0)
         calls.push_back(call.substr(channel.size() + 1));
   }
   return calls;
}

std::vector<PostedEvent> PostedEvents(uint32_t code)
{
   std::lock_guard<std::mutex> guard(s_lock);
   std::vector<PostedEvent> events;
   for (const PostedEvent &event : s_events)
   {
      if (event.code == code)
         events.push_back(event);
   }
   return events;
}

void ClearPostedEvents()
{
   std::lock_guard<std::mutex> guard(s_lock);
   s_events.clear();
   // The real queue is emptied along with the recorded copies. Whoever takes an event from it has
   // to delete it.
   for (Event *event = g_eventQueue.get(); event != nullptr; event = g_eventQueue.get())
      delete event;
}

std::wstring EventParameter(const PostedEvent &event, const wchar_t *name)
{
   for (size_t i = 0; i < event.parameterNames.size(); i++)
   {
      if (event.parameterNames[i] == String(name))
         return event.parameterValues[i].cstr();
   }
   return L"<none>";
}

std::vector<uint32_t> RetryWaits()
{
   std::lock_guard<std::mutex> guard(s_lock);
   return s_waits;
}

void ClearRetryWaits()
{
   std::lock_guard<std::mutex> guard(s_lock);
   s_waits.clear();
}

void HoldRetryWaits(bool hold)
{
   {
      // The flag changes under the lock, so a worker between testing it and going to sleep cannot
      // miss the notification that follows.
      std::lock_guard<std::mutex> guard(s_lock);
      s_holdWaits = hold;
   }
   s_released.notify_all();
}

bool WaitFor(const std::function<bool()> &condition)
{
   for (int i = 0; i < 2000; i++)
   {
      if (condition())
         return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   // One last look after the final sleep: 2000 rounds of 10 ms make the 20 seconds.
   return condition();
}

int LogRows(const wchar_t *channel, const wchar_t *condition)
{
   std::wstring query = std::wstring(L"SELECT count(*) FROM notification_log WHERE notification_channel='") + channel + L"'";
   if (condition != nullptr)
      query += std::wstring(L" AND ") + condition;
   // count(*) gives a row even when nothing matches, so an unused channel reads as "0" and
   // converts to a number.
   return std::stoi(QueryValue(query.c_str()));
}

bool WaitForLogRows(const wchar_t *channel, int count)
{
   return WaitFor(
       [&]
       {
          // Rows are written by a separate log writer, so each poll flushes it before counting.
          FlushNotificationLog();
          return LogRows(channel) >= count;
       });
}

void CreateTestChannel(const wchar_t *name, const char *configuration, const wchar_t *driver)
{
   // A failed assertion leaves this helper only; the calling test runs on.
   ASSERT_EQ(CreateNotificationChannel(name, L"test channel", driver, MemCopyStringA(configuration)), static_cast<uint32_t>(RCC_SUCCESS));
}

void Send(const wchar_t *channel, const wchar_t *recipients, const wchar_t *subject, const wchar_t *body)
{
   // SendNotification takes the recipient list as writable text, so it gets a copy instead of the
   // caller's constant.
   wchar_t *list = MemCopyStringW(recipients);
   SendNotification(channel, list, subject, body, 0, 0, uuid::NULL_UUID, nullptr, false, GeoLocation());
   MemFree(list);
}
