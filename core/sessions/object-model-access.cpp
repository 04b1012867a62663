// The object model's access to a client session: its generic side and the
// progress messages of the polls it asked for.
#include "ovcore-objects-session-access.h"
#include "ovcore-sessions-object-model-access.h"
#include "ovcore-sessions.h"

static GenericClientSession *AsGenericSession(ClientSession *session)
{
   return session;
}

static void SendPollerMessageTo(ClientSession &session, uint32_t requestId, const wchar_t *text)
{
   session.sendPollerMsg(requestId, text);
}

void ConnectObjectModelSessionAccess()
{
   SetClientSessionAccess({AsGenericSession, SendPollerMessageTo});
}
