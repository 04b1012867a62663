// The installed access of the object model to the client sessions.
#include "ovcore-objects-session-access.h"

static ClientSessionAccess s_access = {nullptr, nullptr};

void SetClientSessionAccess(const ClientSessionAccess &access)
{
   s_access = access;
}

GenericClientSession *GenericSessionOf(ClientSession *session)
{
   return ((session != nullptr) && (s_access.genericSessionOf != nullptr)) ? s_access.genericSessionOf(session) : nullptr;
}

void SendPollerMessage(ClientSession &session, uint32_t requestId, const wchar_t *text)
{
   if (s_access.sendPollerMessage != nullptr)
      s_access.sendPollerMessage(session, requestId, text);
}
