// The command table: for every request code of the client protocol, the
// handler that serves it, looked up by the dispatcher after its gates: a
// function taking the session, declared beside its code, or a ClientSession
// method where the handler needs the session's private state. Codes no row
// holds go on to the reporting server and the modules.
#pragma once

#include <cstdint>

class ClientSession;
class OVCPMessage;

struct ClientCommand
{
   // The handler's name, for tests and log lines.
   const wchar_t *handlerName;
   // The constant the handler takes besides the request, as its row writes
   // it; null for a handler of the request alone.
   const wchar_t *argument;
   void (*invoke)(ClientSession *session, const OVCPMessage &request);
};

// The row of the code; null for a code no row holds.
const ClientCommand *FindClientCommand(uint16_t code);
