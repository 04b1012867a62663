// What the object model asks of a client session it holds only by pointer
// (the sessions live in the layer above it): the session as the kind of
// client session the object model's operations take, and the progress
// text of a poll the session asked for. The sessions install the access at
// start-up; until then a session is no one's and hears no poll progress.
//
// Thread-safety: installed on the start-up thread before any object exists;
// asking is safe from any thread, as the session's own operations are.
#pragma once

#include <cstdint>

class ClientSession;
class GenericClientSession;

struct ClientSessionAccess
{
   GenericClientSession *(*genericSessionOf)(ClientSession *session);
   void (*sendPollerMessage)(ClientSession &session, uint32_t requestId, const wchar_t *text);
};

void SetClientSessionAccess(const ClientSessionAccess &access);
// Null for a null session.
GenericClientSession *GenericSessionOf(ClientSession *session);
void SendPollerMessage(ClientSession &session, uint32_t requestId, const wchar_t *text);
