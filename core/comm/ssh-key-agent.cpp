// SSH keys served to agents (command 427). A private key goes only to an
// agent on a link no one else can read, and only for the nodes it serves:
// its own node or a node that reaches SSH through it. Any other request is
// refused and logged, so one connected agent cannot collect every key.
#include "ssh-key-users.h"

#include "ovcore-comm-agent-connection.h"
#include "ovcore-comm-agent-relays.h"
#include "ovcore-comm-ssh-keys.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovsrv-agent-errors.h>

#define SSH_KEYS_DEBUG_TAG L"ssh.keys"

bool IsSshKeyServableTo(AgentConnectionEx *connection, uint32_t keyId)
{
   uint32_t agentNodeId = connection->getNodeId();
   if ((agentNodeId == 0) || !connection->isLinkConfidential())
      return false;
   return IsSshKeyUsedByOrThrough(keyId, agentNodeId);
}

void FindSshKeyById(uint32_t keyId, OVCPMessage *msg)
{
   std::shared_ptr<SshKeyPair> key = FindSshKey(keyId);
   if (key == nullptr)
   {
      msg->setField(VID_RCC, static_cast<uint32_t>(ERR_INVALID_SSH_KEY));
      return;
   }
   if (!key->publicKey.empty())
      msg->setFieldFromUtf8String(VID_PUBLIC_KEY, key->publicKey.c_str());
   if (!key->privateKey.empty())
      msg->setFieldFromUtf8String(VID_PRIVATE_KEY, key->privateKey.c_str());
   msg->setField(VID_RCC, static_cast<uint32_t>(ERR_SUCCESS));
}

void AgentConnectionEx::getSshKeys(OVCPMessage *request, OVCPMessage *response)
{
   uint32_t keyId = request->getFieldAsUInt32(VID_SSH_KEY_ID);
   if ((FindSshKey(keyId) != nullptr) && !IsSshKeyServableTo(this, keyId))
   {
      ovlog_write_tag(OVLOG_WARNING, SSH_KEYS_DEBUG_TAG,
                      L"SSH key %u refused to agent of node [%u]: not used by a node it serves over a confidential link", keyId,
                      getNodeId());
      response->setField(VID_RCC, static_cast<uint32_t>(ERR_ACCESS_DENIED));
      return;
   }
   FindSshKeyById(keyId, response);
}
