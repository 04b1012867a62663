// The installed access of the object model to the client sessions.
#include "ovcore-objects-session-access.h"

static ClientSessionAccess s_access = {nullptr, nullptr};

void SetClientSessionAccess(const ClientSessionAccess &access)
{
   s_access = access;
}

uint32_t UserIdOfSession(const ClientSession &session)
{
   return (s_access.userIdOf != nullptr) ? s_access.userIdOf(session) : 0;
}

void SendPollerMessage(ClientSession &session, uint32_t requestId, const wchar_t *text)
{
   if (s_access.sendPollerMessage != nullptr)
      s_access.sendPollerMessage(session, requestId, text);
}
