#include "ovcore-sessions.h"

void InitClientSessionManager() {}

THREAD StartClientListener()
{
   return INVALID_THREAD_HANDLE;
}

void NotifyClientSessions(uint32_t, uint32_t, const wchar_t *) {}

void NotifyClientSessions(const OVCPMessage &, const wchar_t *) {}

void NotifyClientSessionsWithRights(const OVCPMessage &, uint64_t, uint32_t) {}

void NotifyClientSession(uint32_t, uint32_t, uint32_t) {}

void SendMessageToConsoleSessions(const OVCPMessage &) {}
