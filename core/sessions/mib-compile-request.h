// The recompilation of the server's MIB files a client starts: once the
// compiler runs, its output and final result reach the client under the
// request's id, so only a compiler that cannot start is answered here.
#pragma once

class ClientSession;
class OVCPMessage;

// Started, the compiler's run reports to the request; only a refusal is
// answered here.
void HandleCompileMibs(ClientSession &session, const OVCPMessage &request);
