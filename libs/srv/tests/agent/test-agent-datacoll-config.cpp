// The test agent takes the data collection configuration a server sends
// it; tests read what came with TestAgent::lastReceived.
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovsrv-agent-errors.h>

namespace
{
TestAgentHandlerRegistration s_configHandler(CMD_DATA_COLLECTION_CONFIG,
                                             [](TestAgentSession &session, OVCPMessage *request) { session.reply(*request, ERR_SUCCESS); });
} // namespace
