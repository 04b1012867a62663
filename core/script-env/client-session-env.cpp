// The script environment of a client's request: what the script prints or traces is sent to the
// client as one message per line, in the request's reply message.
#include "ovcore-script-env-client-session.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovstring.h>

OVSL_ClientSessionEnv::OVSL_ClientSessionEnv(ScriptOutputSender send, OVCPMessage *message)
    : OVSL_ServerEnv(false), m_send(std::move(send)), m_message(message)
{
}

void OVSL_ClientSessionEnv::send(const wchar_t *text)
{
   if (!m_send || (m_message == nullptr))
      return;
   if (text != nullptr)
      m_message->setField(VID_MESSAGE, text);
   m_send(*m_message);
}

void OVSL_ClientSessionEnv::print(const wchar_t *text)
{
   send(text);
}

void OVSL_ClientSessionEnv::trace(int level, const wchar_t *text)
{
   StringBuffer line(text);
   line.append(L'\n');
   send(line.cstr());
   OVSL_ServerEnv::trace(level, text);
}
