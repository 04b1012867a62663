// The output of a command an agent runs for a client, relayed as it comes:
// the start answers the request, each piece of text goes out as
// CMD_COMMAND_OUTPUT under the request's id, and the caller's finish ends
// the stream with the agent's result once the command has returned.
//
// Thread-safety: one relay serves one command; the agent connection calls it
// on the thread that runs the command.
#pragma once

#include <ovsrv-agent-connection.h>

#include <cstdint>

class ClientSession;

class CommandOutputRelay
{
 public:
   CommandOutputRelay(ClientSession *session, uint32_t requestId) : m_session(session), m_requestId(requestId) {}

   // The output callback of AgentConnection::executeCommand, with the relay as context.
   static void callback(ActionCallbackEvent event, const void *text, void *context);

   // After the command: the end of the stream, when it had started.
   void finish(uint32_t agentResult);

 private:
   ClientSession *m_session;
   uint32_t m_requestId;
   bool m_started = false;
};
