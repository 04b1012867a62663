// Which nodes use an SSH key, read from the node index, for the key store
// below that deletes keys and serves them to agents.
#include "ovcore-comm-ssh-keys.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-ssh-key-users.h"
#include "ovcore-objects-indexes.h"

static std::unique_ptr<SharedObjectArray<NetObj>> NodesWithKey(uint32_t keyId)
{
   return g_idxNodeById.getObjects([keyId](NetObj *object) { return static_cast<Node *>(object)->getSshKeyId() == keyId; });
}

static std::vector<uint32_t> NodesUsingKey(uint32_t keyId)
{
   std::unique_ptr<SharedObjectArray<NetObj>> users = NodesWithKey(keyId);
   std::vector<uint32_t> ids;
   for (int i = 0; i < users->size(); i++)
      ids.push_back(users->get(i)->getId());
   return ids;
}

static bool IsKeyUsedByOrThrough(uint32_t keyId, uint32_t nodeId)
{
   std::unique_ptr<SharedObjectArray<NetObj>> users = g_idxNodeById.getObjects(
       [keyId, nodeId](NetObj *object)
       {
          Node *node = static_cast<Node *>(object);
          return (node->getSshKeyId() == keyId) && ((node->getId() == nodeId) || (node->getEffectiveProxy(ProxyKind::SSH) == nodeId));
       });
   return users->size() > 0;
}

static void ReleaseKey(uint32_t keyId)
{
   std::unique_ptr<SharedObjectArray<NetObj>> users = NodesWithKey(keyId);
   for (int i = 0; i < users->size(); i++)
      static_cast<Node *>(users->get(i))->setSshKeyId(0);
}

void InstallNodeSshKeyUsers()
{
   SetSshKeyUsers({NodesUsingKey, IsKeyUsedByOrThrough, ReleaseKey});
}
