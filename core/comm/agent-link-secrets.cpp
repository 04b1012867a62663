/*
 * Answers whether a connection may carry secrets: its link must be confidential.
 */
#include "ovcore-comm-secrets.h"

#include <ovsrv-agent-connection.h>

bool CanCarrySecrets(const std::shared_ptr<AgentConnection> &connection)
{
   return connection->isLinkConfidential();
}
