// Whether a node's agent needs a policy again, its installation and its
// removal. A macro policy is resent exactly when its expansion for the
// node changed, whatever the versions say.
#include "ovcore-comm-agent-policy.h"
#include "ovcore-nodes-agent-policy-removal.h"
#include "ovcore-objects-macros.h"
#include "ovcore-nodes-node.h"

#include <ovcp.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovsrv-agent-errors.h>
#include <ovunicode.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>

// Installs a policy on a node's agent or removes it, sending it only when that is needed. deploy
// has PrepareContent build the content and take the decision under the policy's lock, builds the
// message under the lock again, and talks to the agent with the lock released. For macro policies
// the MD5 hash of the expanded text is compared with the hash in the deployment data.
// RemoveAgentPolicy makes the same shutdown and connection checks but works from its removal data
// alone.
static bool ExpansionDiffers(const char *expanded, const uint8_t *installedHash)
{
   uint8_t hash[EVP_MAX_MD_SIZE];
   unsigned int size = 0;
   EVP_Digest(expanded, strlen(expanded), hash, &size, EVP_md5(), nullptr);
   // An MD5 digest is 16 bytes long, shorter than the buffer, which has room for the longest
   // digest.
   return memcmp(hash, installedHash, 16) != 0;
}

// The content for this node (null: none); decides under the lock whether
// the agent needs it. The caller frees the content.
static char *PrepareContent(const char *content, uint32_t flags, uint32_t version, const AgentPolicyDeploymentData &data, bool *deploy)
{
   *deploy = data.forceInstall || (data.currVersion < version) || ((flags & POLICY_FLAG_EXPAND_MACROS) != 0);
   // Without macros the decision above stands: version 6 replaces an installed 5, while equal
   // versions need force.
   if ((flags & POLICY_FLAG_EXPAND_MACROS) == 0)
      return (content != nullptr) ? strdup(content) : nullptr;
   // Missing content is expanded as an empty text, so a macro policy has something to hash.
   wchar_t *wideContent = WideStringFromUTF8String((content != nullptr) ? content : "");
   StringBuffer expanded = ExpandText(wideContent, data.node, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
   free(wideContent);
   char *result = UTF8StringFromWideString(expanded.cstr());
   // Overrides the preliminary yes. With an unchanged expansion, going from version 5 to 6 sends
   // nothing; with equal versions but a changed expansion, the policy is sent.
   if (!data.forceInstall)
      *deploy = ExpansionDiffers(result, data.currHash);
   return result;
}

void GenericAgentPolicy::deploy(std::shared_ptr<AgentPolicyDeploymentData> data)
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return;
   std::shared_ptr<AgentConnectionEx> connection = data->node->getAgentConnection();
   if (connection == nullptr)
   {
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"GenericAgentPolicy::deploy(%ls): failed - no connection to agent", data->debugId.cstr());
      return;
   }

   bool deploy;
   // Content, flags and version have to be read together. The result is a private copy, usable
   // after unlocking.
   m_lock.lock();
   char *content = PrepareContent(m_content, m_flags, m_version, *data, &deploy);
   m_lock.unlock();

   if (!deploy)
   {
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 7, L"GenericAgentPolicy::deploy(%ls): policy not changed - nothing to install", data->debugId.cstr());
      free(content);
      return;
   }
   ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"Calling GenericAgentPolicy::deploy at %ls (type=%ls, newTypeFormat=%d)", data->debugId.cstr(), m_type,
                   data->newTypeFormat ? 1 : 0);
   OVCPMessage msg(connection->getProtocolVersion());
   m_lock.lock();
   bool created = createDeploymentMessage(&msg, content, data->newTypeFormat);
   m_lock.unlock();
   // Freed before the outcome is looked at, so both paths release it.
   free(content);
   if (!created)
   {
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"GenericAgentPolicy::deploy(%ls): failed to create policy deployment message", data->debugId.cstr());
      return;
   }
   // Called without the lock, so a slow agent does not hold up others who need the policy.
   uint32_t rcc = connection->deployPolicy(&msg);
   if (rcc == ERR_SUCCESS)
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"GenericAgentPolicy::deploy(%ls): policy successfully deployed", data->debugId.cstr());
   else
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"GenericAgentPolicy::deploy(%ls) policy deploy failed: %ls", data->debugId.cstr(),
                      AgentErrorCodeToText(rcc));
}

void RemoveAgentPolicy(std::shared_ptr<AgentPolicyRemovalData> data)
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return;
   std::shared_ptr<AgentConnectionEx> connection = data->node->getAgentConnection();
   if (connection == nullptr)
   {
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"RemoveAgentPolicy(%ls): policy removal failed: no connection to agent", data->debugId.cstr());
      return;
   }
   // Identifier, type and format come from the removal data, so the policy object itself is not
   // needed.
   uint32_t rcc = connection->uninstallPolicy(data->guid, data->policyType, data->newTypeFormat);
   if (rcc == ERR_SUCCESS)
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"RemoveAgentPolicy(%ls): policy successfully removed", data->debugId.cstr());
   else
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"RemoveAgentPolicy(%ls): policy removal failed: %ls", data->debugId.cstr(), AgentErrorCodeToText(rcc));
}
