// The background half of a client's SNMP walk: it streams the subtree to
// the session as CMD_SNMP_WALK_DATA messages under the request's id, 50
// variables a message and a last one (possibly empty) marked end of
// sequence with VID_RCC (RCC_SNMP_ERROR when the walk failed), and then
// lowers the pending count the handler raised.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class ClientSession;
class Node;

// agentName: the node's additional SNMP agent to walk through, empty for
// its own agent.
void SnmpWalkTask(ClientSession *session, uint32_t requestId, const std::shared_ptr<Node> &node, const std::wstring &rootOid,
                  const std::wstring &agentName);
