// Whether an agent link may carry the passwords the server hands its agents
// (SSH logins, enable passwords, web-service credentials): only where nobody
// on the network reads them (AgentConnection::isLinkConfidential).
#pragma once

#include <memory>

class AgentConnection;

bool CanCarrySecrets(const std::shared_ptr<AgentConnection> &connection);
