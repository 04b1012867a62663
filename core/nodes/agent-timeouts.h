// The agent time-outs and retries every link a node opens to an agent takes.
//
// Thread-safety: any thread.
#pragma once

class AgentConnection;

// The server's agent time-outs and retries, applied to the link.
void ApplyNodeAgentTimeouts(AgentConnection *connection);
