// The test agent takes the data collection configuration a server sends
// it, and drops it on CMD_CLEAN_AGENT_DCI_CONFIGURATION; tests read what
// came with TestAgent::lastReceived.
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovsrv-agent-errors.h>

namespace
{
void AcceptConfiguration(TestAgentSession &session, OVCPMessage *request)
{
   session.reply(*request, ERR_SUCCESS);
}

TestAgentHandlerRegistration s_configHandler(CMD_DATA_COLLECTION_CONFIG, AcceptConfiguration);
TestAgentHandlerRegistration s_cleanHandler(CMD_CLEAN_AGENT_DCI_CONFIGURATION, AcceptConfiguration);
} // namespace
