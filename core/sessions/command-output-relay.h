// The output of a command an agent runs for a client, relayed under the
// request's id: the start answers the request at once, each chunk goes as
// CMD_COMMAND_OUTPUT, and the end step carries the command's result.
#pragma once

#include <ovsrv-agent-connection.h>

#include <cstdint>

class ClientSession;

class CommandOutputRelay
{
 public:
   CommandOutputRelay(ClientSession *session, uint32_t requestId) : m_session(session), m_requestId(requestId) {}

   // The callback of AgentConnection::executeCommand, with the relay as its context.
   static void callback(ActionCallbackEvent event, const void *text, void *context);
   // After the command: the closing CMD_COMMAND_OUTPUT with the mapped agent
   // result, only when the command had started.
   void finish(uint32_t agentResult);

 private:
   ClientSession *m_session;
   uint32_t m_requestId;
   bool m_started = false;
};
