// The object model's access to a client session: its user and the progress
// messages of the polls it asked for.
#include "ovcore-objects-session-access.h"
#include "ovcore-sessions-object-model-access.h"
#include "ovcore-sessions.h"

static uint32_t UserIdOf(const ClientSession &session)
{
   return session.getUserId();
}

static void SendPollerMessageTo(ClientSession &session, uint32_t requestId, const wchar_t *text)
{
   session.sendPollerMsg(requestId, text);
}

void ConnectObjectModelSessionAccess()
{
   SetClientSessionAccess({UserIdOf, SendPollerMessageTo});
}
