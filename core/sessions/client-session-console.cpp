// The console output of a client session, posted so that the console's
// lines reach the client in the order they were written.
#include "ovcore-sessions-client-console.h"
#include "ovcore-sessions.h"

#include <ovcp-fields.h>
#include <ovcp.h>

ClientSessionConsole::ClientSessionConsole(ClientSession *session, uint16_t code) : ServerConsole(true), m_session(session), m_messageCode(code)
{
}

void ClientSessionConsole::write(const wchar_t *text)
{
   OVCPMessage msg(m_messageCode, 0);
   msg.setField(VID_MESSAGE, text);
   m_session->postMessage(msg);
}
