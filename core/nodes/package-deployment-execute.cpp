// One deployment run: checks of the node, the user and the platform, the
// package upload, then the install command or the agent's self-upgrade
// with the wait for the upgraded agent.
#include "ovcore-comm-package-jobs.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-comm-agent-connection.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-macros.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovtext.h>

#include <cwchar>
#include <cwctype>

#define DEBUG_TAG L"packages"

static const uint32_t s_retryableTransferErrors[] = {ERR_REQUEST_TIMEOUT,   ERR_OUT_OF_RESOURCES, ERR_NOT_CONNECTED,
                                                     ERR_CONNECTION_BROKEN, ERR_IO_FAILURE,       ERR_RESOURCE_BUSY,
                                                     ERR_CONNECT_FAILED,    ERR_SOCKET_ERROR,     ERR_PROXY_AGENT_CONNECT_FAILED};

static bool IsRetryableTransferError(uint32_t rcc)
{
   for (uint32_t code : s_retryableTransferErrors)
      if (code == rcc)
         return true;
   return false;
}

static const wchar_t *UpgradeStartFailure(uint32_t rcc)
{
   switch (rcc)
   {
   case ERR_ACCESS_DENIED:
      return L"Access denied by agent";
   case ERR_CONNECTION_BROKEN:
      return L"Agent disconnected";
   case ERR_FILE_HASH_MISMATCH:
      return L"Installer package integrity check failed";
   case ERR_FILE_SIGNATURE_INVALID:
      return L"Installer signature verification failed";
   case ERR_PACKAGE_NOT_TRUSTED:
      return L"Installer package rejected as untrusted";
   case ERR_PACKAGE_DOWNGRADE_NOT_ALLOWED:
      return L"Agent downgrade not allowed";
   default:
      return L"Unable to start upgrade process";
   }
}

static bool IsSourcePackage(const wchar_t *type, const wchar_t *platform)
{
   return !wcscmp(type, PACKAGE_TYPE_AGENT_INSTALLER) && !wcscasecmp(platform, L"src");
}

static bool IsCompatible(AgentConnection *connection, const wchar_t *type, const wchar_t *platform)
{
   if (IsSourcePackage(type, platform))
   {
      wchar_t support[32];
      return (connection->getParameter(L"Agent.SourcePackageSupport", support, 32) == ERR_SUCCESS) && (wcstol(support, nullptr, 0) != 0);
   }
   wchar_t value[256];
   bool installer = !wcscmp(type, PACKAGE_TYPE_AGENT_INSTALLER);
   uint32_t rcc = connection->getParameter(installer ? L"System.PlatformName" : L"System.OSPlatformName", value, 256);
   if ((rcc != ERR_SUCCESS) && !installer)
      rcc = connection->getParameter(L"System.PlatformName", value, 256);
   return (rcc == ERR_SUCCESS) && MatchStringW(platform, value, false);
}

// The first connection made in the upgrade's wait: one attempt every 20
// seconds until the wait time (rounded up to 20 seconds) is over, and one
// last attempt at once when none succeeded.
static std::shared_ptr<AgentConnectionEx> WaitForUpgradedAgent(Node *node)
{
   uint32_t waitTime = (ConfigReadULong(L"Agent.Upgrade.WaitTime", 600) + 19) / 20 * 20;
   PackageDeploymentSleep(20);
   for (uint32_t elapsed = 20; elapsed < waitTime; elapsed += 20)
   {
      PackageDeploymentSleep(20);
      std::shared_ptr<AgentConnectionEx> connection = node->createAgentConnection();
      if (connection != nullptr)
         return connection;
   }
   return node->createAgentConnection();
}

// Empty on success, else the failure's text.
String PackageDeploymentJob::upgradeAgent(Node *node, AgentConnectionEx *connection, uint32_t uploadId, const String &localFile)
{
   uint32_t rcc = connection->startUpgrade(m_packageFile.cstr(), uploadId, localFile.cstr());
   if (rcc != ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"UpgradeAgent(): cannot start agent upgrade on node %ls [%u] in job [%u] (%u: %ls)", node->getName(),
                      m_nodeId, m_id, rcc, AgentErrorCodeToText(rcc));
      return String(UpgradeStartFailure(rcc));
   }
   connection->disconnect();
   setStatus(PackageDeploymentStatus::WAITING_FOR_AGENT);

   std::shared_ptr<AgentConnectionEx> upgraded = WaitForUpgradedAgent(node);
   if (upgraded == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"UpgradeAgent(): cannot connect to agent after upgrade on node %ls [%u] in job [%u]", node->getName(),
                      m_nodeId, m_id);
      return String(L"Unable to contact agent after upgrade");
   }
   wchar_t version[64];
   if (upgraded->getParameter(L"Agent.Version", version, 64) != ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"UpgradeAgent(): cannot get agent version after upgrade on node %ls [%u] in job [%u]", node->getName(),
                      m_nodeId, m_id);
      return String(L"Unable to get agent's version after upgrade");
   }
   if (wcscasecmp(version, m_version) != 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 4,
                      L"UpgradeAgent(): agent version mismatch after upgrade on node %ls [%u] in job [%u] (expected: %ls, reported: %ls)",
                      node->getName(), m_nodeId, m_id, m_version, version);
      return String(L"Agent's version doesn't match package version after upgrade");
   }
   ovlog_debug_tag(DEBUG_TAG, 4, L"UpgradeAgent(): agent upgrade completed on node %ls [%u] in job [%u]", node->getName(), m_nodeId, m_id);
   return String();
}

// False when the job already ended on the node, the user's rights or the
// platform.
bool PackageDeploymentJob::checkTarget(Node *node)
{
   if (!node->checkAccessRights(m_userId, ACCESS_MODIFY | ACCESS_CONTROL | ACCESS_UPLOAD))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"PackageDeploymentJob::execute(): user [%u] has insufficient rights on node %ls [%u] in job [%u]",
                      m_userId, node->getName(), m_nodeId, m_id);
      setCompletedStatus(PackageDeploymentStatus::FAILED, L"Access denied");
      return false;
   }
   if (((node->getCapabilities() & NC_IS_LOCAL_MGMT) != 0) && !wcscmp(m_packageType, PACKAGE_TYPE_AGENT_INSTALLER))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"PackageDeploymentJob::execute(): attempt to deploy agent on management node in job [%u]", m_id);
      setCompletedStatus(PackageDeploymentStatus::FAILED, L"Management server cannot deploy agent to itself");
      return false;
   }
   return true;
}

bool PackageDeploymentJob::transferPackage(Node *node, AgentConnectionEx *connection, const String &localFile, uint32_t *uploadId)
{
   uint32_t limit = 1024 * node->getCustomAttributeAsUInt32(L"SysConfig:Agent.UploadBandwidthLimit", g_agentUploadBandwidthLimit);
   bool plainUpload = wcscmp(m_packageType, PACKAGE_TYPE_AGENT_INSTALLER) != 0;
   uint32_t rcc = ERR_SUCCESS;
   if (!plainUpload)
   {
      rcc = connection->uploadAgentUpgradePackage(localFile.cstr(), uploadId, nullptr, limit);
      if ((rcc == ERR_NOT_IMPLEMENTED) || (rcc == ERR_UNKNOWN_COMMAND))
      {
         ovlog_debug_tag(DEBUG_TAG, 5,
                         L"PackageDeploymentJob::execute(): agent on node %ls [%u] does not support isolated upgrade flow, falling back to "
                         L"legacy upload",
                         node->getName(), m_nodeId);
         *uploadId = 0;
         plainUpload = true;
      }
   }
   if (plainUpload)
      rcc = connection->uploadFile(localFile.cstr(), nullptr, false, nullptr, OVCP_COMPRESSION_NONE, limit);
   if (rcc == ERR_SUCCESS)
      return true;
   ovlog_debug_tag(DEBUG_TAG, 4, L"PackageDeploymentJob::execute(): file transfer failed to node %ls [%u] in job [%u] (%u: %ls)",
                   node->getName(), m_nodeId, m_id, rcc, AgentErrorCodeToText(rcc));
   String message = String::format(L"File transfer failed (%ls)", AgentErrorCodeToText(rcc));
   markAsFailed(message.cstr(), IsRetryableTransferError(rcc));
   return false;
}

bool PackageDeploymentJob::installPackage(Node *node, AgentConnectionEx *connection)
{
   uint32_t timeout = std::max<uint32_t>(ConfigReadULong(L"Agent.Upgrade.WaitTime", 600), 30);
   connection->setCommandTimeout(timeout * 1000);
   std::shared_ptr<NetObj> context = FindObjectById(m_nodeId, OBJECT_NODE);
   String command =
       (m_command.cstr()[0] == L'@')
           ? String(
                 ExpandText(m_command.cstr() + 1, context, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr).cstr())
           : m_command;
   uint32_t rcc = connection->installPackage(m_packageFile.cstr(), m_packageType, command.cstr());
   if (rcc == ERR_SUCCESS)
      return true;
   ovlog_debug_tag(DEBUG_TAG, 5, L"PackageDeploymentJob::execute(): installation of package \"%ls\" [%u] failed on node \"%ls\" [%u] (%ls)",
                   m_packageName, m_packageId, node->getName(), m_nodeId, AgentErrorCodeToText(rcc));
   setCompletedStatus(PackageDeploymentStatus::FAILED, AgentErrorCodeToText(rcc));
   return false;
}

void PackageDeploymentJob::execute()
{
   if (m_status == PackageDeploymentStatus::CANCELLED)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"PackageDeploymentJob::execute(): job [%u] was cancelled before execution started", m_id);
      return;
   }
   setStatus(PackageDeploymentStatus::INITIALIZING);
   std::shared_ptr<Node> node = std::static_pointer_cast<Node>(FindObjectById(m_nodeId, OBJECT_NODE));
   if (node == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"PackageDeploymentJob::execute(): invalid node ID [%u] in job [%u]", m_nodeId, m_id);
      setCompletedStatus(PackageDeploymentStatus::FAILED, L"Target node no longer available");
      return;
   }
   if (!checkTarget(node.get()))
      return;
   std::shared_ptr<AgentConnectionEx> connection = node->createAgentConnection();
   if (connection == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"PackageDeploymentJob::execute(): cannot connect to agent on node %ls [%u] in job [%u]",
                      node->getName(), m_nodeId, m_id);
      markAsFailed(L"Unable to connect to agent", true);
      return;
   }
   if (!IsCompatible(connection.get(), m_packageType, m_platform))
   {
      ovlog_debug_tag(DEBUG_TAG, 4,
                      L"PackageDeploymentJob::execute(): package \"%ls\" [%u] is not compatible with node %ls [%u] in job [%u]",
                      m_packageName, m_packageId, node->getName(), m_nodeId, m_id);
      setCompletedStatus(PackageDeploymentStatus::FAILED, L"Package is not compatible with target platform");
      return;
   }

   setStatus(PackageDeploymentStatus::FILE_TRANSFER);
   String localFile;
   if (!GetPackageFilePath(m_packageFile.cstr(), &localFile))
   {
      setCompletedStatus(PackageDeploymentStatus::FAILED, L"Invalid package file name");
      return;
   }
   uint32_t uploadId = 0;
   if (!transferPackage(node.get(), connection.get(), localFile, &uploadId))
      return;

   setStatus(PackageDeploymentStatus::INSTALLING);
   if (!wcscmp(m_packageType, PACKAGE_TYPE_AGENT_INSTALLER))
   {
      String failure = upgradeAgent(node.get(), connection.get(), uploadId, localFile);
      if (!failure.isEmpty())
      {
         setCompletedStatus(PackageDeploymentStatus::FAILED, failure.cstr());
         return;
      }
   }
   else if (!installPackage(node.get(), connection.get()))
   {
      return;
   }
   ovlog_debug_tag(DEBUG_TAG, 4, L"Package \"%ls\" [%u] successfully deployed to node \"%ls\" [%u]", m_packageName, m_packageId,
                   node->getName(), m_nodeId);
   node->markConfigurationPollPending();
   setCompletedStatus(PackageDeploymentStatus::COMPLETED);
}
