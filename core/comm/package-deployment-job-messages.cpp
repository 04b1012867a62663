// A deployment job as clients see it: the client message, the JSON form and
// the notification to the sessions whose users may read the target node.
#include "ovcore-comm-package-jobs.h"

#include "ovcore-kernel-client-notifications.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>

static const wchar_t *const s_statusTexts[] = {L"scheduled",         L"pending",   L"initializing", L"file-transfer", L"installing",
                                               L"waiting-for-agent", L"completed", L"failed",       L"cancelled"};

static const wchar_t *StatusText(PackageDeploymentStatus status)
{
   int value = static_cast<int>(status);
   return ((value >= 0) && (value < 9)) ? s_statusTexts[value] : L"unknown";
}

void PackageDeploymentJob::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, static_cast<int32_t>(m_id));
   msg->setField(baseId + 1, static_cast<int32_t>(m_nodeId));
   msg->setField(baseId + 2, static_cast<int32_t>(m_userId));
   msg->setField(baseId + 3, static_cast<int16_t>(m_status));
   msg->setField(baseId + 4, static_cast<int64_t>(m_creationTime));
   msg->setField(baseId + 5, static_cast<int64_t>(m_executionTime));
   msg->setField(baseId + 6, static_cast<int64_t>(m_completionTime));
   msg->setField(baseId + 7, static_cast<int32_t>(m_packageId));
   msg->setField(baseId + 8, m_packageType);
   msg->setField(baseId + 9, m_packageName);
   msg->setField(baseId + 10, m_platform);
   msg->setField(baseId + 11, m_version);
   msg->setField(baseId + 12, m_packageFile);
   msg->setField(baseId + 13, m_command);
   msg->setField(baseId + 14, m_description);
   msg->setField(baseId + 15, m_errorMessage);
}

json_t *PackageDeploymentJob::toJson() const
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(m_id));
   json_object_set_new(json, "packageId", json_integer(m_packageId));
   json_object_set_new(json, "packageName", json_string_w(m_packageName));
   json_object_set_new(json, "packageType", json_string_w(m_packageType));
   json_object_set_new(json, "version", json_string_w(m_version));
   json_object_set_new(json, "platform", json_string_w(m_platform));
   json_object_set_new(json, "packageFile", m_packageFile.isEmpty() ? json_null() : json_string_w(m_packageFile.cstr()));
   json_object_set_new(json, "nodeId", json_integer(m_nodeId));
   std::shared_ptr<NetObj> node = FindObjectById(m_nodeId, OBJECT_NODE);
   if (node != nullptr)
      json_object_set_new(json, "nodeName", json_string_w(node->getName()));
   json_object_set_new(json, "userId", json_integer(m_userId));
   json_object_set_new(json, "status", json_integer(static_cast<int>(m_status)));
   json_object_set_new(json, "statusText", json_string_w(StatusText(m_status)));
   json_object_set_new(json, "retryCount", json_integer(m_retryCount));
   json_object_set_new(json, "creationTime", json_integer(static_cast<json_int_t>(m_creationTime)));
   json_object_set_new(json, "executionTime", json_integer(static_cast<json_int_t>(m_executionTime)));
   if (m_completionTime != 0)
      json_object_set_new(json, "completionTime", json_integer(static_cast<json_int_t>(m_completionTime)));
   if (m_errorMessage[0] != 0)
      json_object_set_new(json, "errorMessage", json_string_w(m_errorMessage));
   return json;
}

void PackageDeploymentJob::notifyClients() const
{
   std::shared_ptr<NetObj> node = FindObjectById(m_nodeId, OBJECT_NODE);
   if (node == nullptr)
      return;
   OVCPMessage msg(CMD_PACKAGE_DEPLOYMENT_INFO, 0);
   fillMessage(&msg, VID_LIST_BASE);
   NotifyClientsWithObjectAccess(msg, *node, ACCESS_READ);
}
