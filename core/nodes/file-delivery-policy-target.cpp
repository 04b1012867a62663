// The node a file delivery policy is deployed to: whether its agent takes
// the policy, and the connection, platform and upload bandwidth limit the
// deployment runs with.
#include "ovcore-comm-file-delivery-policy.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-node.h"

#include <ovlog.h>
#include <ovsrvflags.h>

void FileDeliveryPolicy::deploy(std::shared_ptr<AgentPolicyDeploymentData> data)
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return;
   const wchar_t *debugId = data->debugId.cstr();
   ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"FileDeliveryPolicy::deploy(%ls): start deployment", debugId);
   if (!data->newTypeFormat)
   {
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"FileDeliveryPolicy::deploy(%ls): failed - file delivery policy not supported by agent", debugId);
      return;
   }
   deployOver(debugId, data->node->createAgentConnection(), data->node->getPlatformName().startsWith(L"windows-"),
              1024 * data->node->getCustomAttributeAsUInt32(L"SysConfig:Agent.UploadBandwidthLimit", g_agentUploadBandwidthLimit));
}
