// The open log handles of all client sessions, each under a number that is
// never reused while the server runs and usable only by its session.
#include "ovcore-config-tools-logs.h"
#include "ovcore-config-tools-session-resources.h"

#include <ovlog.h>
#include <ovrcc.h>

#include <list>

// Keeps a process-wide list that maps a handle number and its session to a shared LogHandle, with
// the list and the number counter guarded by s_registryLock. A handle is added by OpenLog after
// the rights check, fetched for work by AcquireLogHandleObject, and dropped by CloseLog or when
// its session ends. Since ownership is shared, closing a handle that another thread is using only
// removes it from the list; the object lives until that thread lets go of it.
#define DEBUG_TAG L"logs"

namespace
{
struct RegisteredLogHandle
{
   std::shared_ptr<LogHandle> handle;
   int32_t sessionId;
   int32_t id;
};

std::mutex s_registryLock;
std::list<RegisteredLogHandle> s_handles;
int32_t s_nextHandleId = 0;
} // namespace

int32_t OpenLog(const wchar_t *name, int32_t sessionId, uint32_t userId, uint64_t systemRights, uint32_t *rcc)
{
   const OVCORE_LOG *definition = FindLogDefinitionByName(name);
   if (definition == nullptr)
   {
      *rcc = RCC_UNKNOWN_LOG_NAME;
      return -1;
   }
   // User 0 skips the check. Others need all required bits: rights 0x2 against required 0x6 are
   // refused, while a log requiring 0 opens for everyone.
   if ((userId != 0) && ((systemRights & definition->requiredAccess) != definition->requiredAccess))
   {
      *rcc = RCC_ACCESS_DENIED;
      return -1;
   }
   *rcc = RCC_SUCCESS;
   auto handle = std::make_shared<LogHandle>(definition);
   std::lock_guard<std::mutex> guard(s_registryLock);
   int32_t id = s_nextHandleId++;
   s_handles.push_front({handle, sessionId, id});
   ovlog_debug_tag(DEBUG_TAG, 6, L"RegisterLogHandle: handle object %p registered as %d", handle.get(), id);
   return id;
}

uint32_t CloseLog(int32_t sessionId, int32_t handle)
{
   ovlog_debug_tag(DEBUG_TAG, 6, L"CloseLog: close request from session %d for handle %d", sessionId, handle);
   std::lock_guard<std::mutex> guard(s_registryLock);
   for (auto it = s_handles.begin(); it != s_handles.end(); ++it)
   {
      if ((it->id == handle) && (it->sessionId == sessionId))
      {
         s_handles.erase(it);
         return RCC_SUCCESS;
      }
   }
   // A handle of another session gets the same answer as an unknown number.
   return RCC_INVALID_LOG_HANDLE;
}

void CloseAllLogsForSession(int32_t sessionId)
{
   ovlog_debug_tag(DEBUG_TAG, 6, L"Closing all logs for session %d", sessionId);
   std::lock_guard<std::mutex> guard(s_registryLock);
   s_handles.remove_if([sessionId](const RegisteredLogHandle &entry) { return entry.sessionId == sessionId; });
}

std::shared_ptr<LogHandle> AcquireLogHandleObject(int32_t sessionId, int32_t handle)
{
   ovlog_debug_tag(DEBUG_TAG, 6, L"AcquireLogHandleObject: request from session %d for handle %d", sessionId, handle);
   std::shared_ptr<LogHandle> object;
   {
      std::lock_guard<std::mutex> guard(s_registryLock);
      for (const RegisteredLogHandle &entry : s_handles)
      {
         if ((entry.id == handle) && (entry.sessionId == sessionId))
         {
            object = entry.handle;
            break;
         }
      }
   }
   // The handle's own lock is taken after the registry lock is released; otherwise waiting for one
   // long query would block every session's open and close. The object is returned still locked.
   if (object != nullptr)
      object->lock();
   return object;
}
