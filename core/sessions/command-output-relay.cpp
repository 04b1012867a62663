// Relays an agent command's output to the client that asked for it.
#include "command-output-relay.h"

#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrv-agent-errors.h>

void CommandOutputRelay::callback(ActionCallbackEvent event, const void *text, void *context)
{
   auto relay = static_cast<CommandOutputRelay *>(context);
   if (event == ACE_CONNECTED)
   {
      relay->m_started = true;
      relay->m_session->sendResult(relay->m_requestId, RCC_SUCCESS);
   }
   else if (event == ACE_DATA)
   {
      OVCPMessage msg(CMD_COMMAND_OUTPUT, relay->m_requestId);
      if (text != nullptr)
         msg.setField(VID_MESSAGE, static_cast<const wchar_t *>(text));
      relay->m_session->sendMessage(msg);
   }
}

void CommandOutputRelay::finish(uint32_t agentResult)
{
   if (!m_started)
      return;
   OVCPMessage msg(CMD_COMMAND_OUTPUT, m_requestId);
   msg.setEndOfSequence();
   msg.setField(VID_RCC, AgentErrorToRCC(agentResult));
   m_session->sendMessage(msg);
}
