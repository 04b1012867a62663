// The nodes' side of the SSH key store, as the node layer installed it.
#include "ssh-key-users.h"

#include "ovcore-comm-ssh-keys.h"

static SshKeyUsers s_users = {nullptr, nullptr, nullptr};

void SetSshKeyUsers(SshKeyUsers users)
{
   s_users = users;
}

std::vector<uint32_t> NodesUsingSshKey(uint32_t keyId)
{
   return (s_users.nodesUsing != nullptr) ? s_users.nodesUsing(keyId) : std::vector<uint32_t>();
}

bool IsSshKeyUsedByOrThrough(uint32_t keyId, uint32_t nodeId)
{
   return (s_users.usedByOrThrough != nullptr) && s_users.usedByOrThrough(keyId, nodeId);
}

void ReleaseSshKeyFromNodes(uint32_t keyId)
{
   if (s_users.release != nullptr)
      s_users.release(keyId);
}
