// The last known configuration files of each node's agent (its master file
// and its effective configuration), kept in agent_config_cache so they can
// be shown while the agent cannot be reached. They carry the agent's
// secrets, so the content is stored in the encrypted password form under a
// login of the node id; rows written in clear still read back.
//
// Thread-safety: any thread; each call takes a pooled database connection.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

enum AgentConfigType : int
{
   AGENT_CONFIG_MAIN = 0,
   AGENT_CONFIG_EFFECTIVE = 1
};

// The cached text (UTF-8) and the time it was last stored or confirmed;
// false when the node has none of that type or it cannot be read.
bool ReadAgentConfigCache(uint32_t nodeId, AgentConfigType type, std::string *content, time_t *updateTime);
