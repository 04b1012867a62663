// Registration of nodes with Oxidized (the model written on the node, then
// Oxidized told to reload its node source), their validation against
// Oxidized's node list, a backup started on demand and the last job's
// status as Oxidized reports it.
#include "oxidized.h"

#include <ovcore-nodes-node.h>

#include <ovlog.h>
#include <ovunicode-string.h>
#include <ovsrvndd.h>
#include <ovunicode.h>

#include <curl/curl.h>

#include <strings.h>

namespace
{
void SetModel(Node *node, const std::string &model)
{
   wchar_t *text = WideStringFromUTF8String(model.c_str());
   node->setCustomAttribute(ATTR_OXIDIZED_MODEL, SharedString(text), 0, StateChange::IGNORE);
   MemFree(text);
}

void ClearRegistration(Node *node)
{
   node->deleteCustomAttribute(ATTR_OXIDIZED_MODEL);
   node->deleteCustomAttribute(ATTR_OXIDIZED_GROUP);
}

const wchar_t *DriverName(const Node &node)
{
   NetworkDeviceDriver *driver = node.getDriver();
   return (driver != nullptr) ? driver->getName() : L"";
}

void ReloadNodeSource()
{
   TriggerOxidizedReload();
   InvalidateOxidizedNodeList();
}
} // namespace

// The group is the user's text: escaped, it stays one path segment.
std::string OxidizedNodePath(const char *operation, const OxidizedNodeIdentity &identity)
{
   if (identity.group.empty())
      return std::string(operation) + "/" + identity.name;
   char *group = curl_easy_escape(nullptr, identity.group.c_str(), static_cast<int>(identity.group.size()));
   std::string path = std::string(operation) + "/" + ((group != nullptr) ? group : "") + "/" + identity.name;
   curl_free(group);
   return path;
}

DeviceBackupApiStatus OxidizedRegisterDevice(Node *node)
{
   std::string model = ResolveOxidizedModel(*node);
   if (model.empty())
   {
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 4,
                      L"OxidizedRegisterDevice(%ls [%u]): cannot register - no model mapping for driver \"%ls\", vendor \"%ls\", and no "
                      L"DefaultModel configured",
                      node->getName(), node->getId(), DriverName(*node), node->getVendor().cstr());
      return DeviceBackupApiStatus::EXTERNAL_API_ERROR;
   }
   std::string current = WideToUTF8Prefix(node->getCustomAttribute(ATTR_OXIDIZED_MODEL).cstr(), 63);
   if (current == model)
      return DeviceBackupApiStatus::SUCCESS;
   SetModel(node, model);
   ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 4,
                   current.empty() ? L"OxidizedRegisterDevice(%ls [%u]): registered with model %hs (driver: %ls, vendor: %ls)"
                                   : L"OxidizedRegisterDevice(%ls [%u]): updated model to %hs (driver: %ls, vendor: %ls)",
                   node->getName(), node->getId(), model.c_str(), DriverName(*node), node->getVendor().cstr());
   ReloadNodeSource();
   return DeviceBackupApiStatus::SUCCESS;
}

DeviceBackupApiStatus OxidizedDeleteDevice(Node *node)
{
   if (!IsRegisteredWithOxidized(*node))
      return DeviceBackupApiStatus::DEVICE_NOT_REGISTERED;
   ClearRegistration(node);
   ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5, L"OxidizedDeleteDevice(%ls [%u]): device unregistered", node->getName(), node->getId());
   ReloadNodeSource();
   return DeviceBackupApiStatus::SUCCESS;
}

bool OxidizedIsDeviceRegistered(const Node &node)
{
   return IsRegisteredWithOxidized(node);
}

DeviceBackupApiStatus OxidizedValidateDeviceRegistration(Node *node)
{
   if (!IsRegisteredWithOxidized(*node))
      return DeviceBackupApiStatus::DEVICE_NOT_REGISTERED;
   json_t *list = GetOxidizedNodeList();
   if (list == nullptr)
      return DeviceBackupApiStatus::EXTERNAL_API_ERROR;
   bool found = FindOxidizedNode(list, GetOxidizedNodeIdentity(*node).name.c_str()) != nullptr;
   json_decref(list);
   if (!found)
   {
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5,
                      L"OxidizedValidateDeviceRegistration(%ls [%u]): device not found in Oxidized, clearing registration", node->getName(),
                      node->getId());
      ClearRegistration(node);
      return DeviceBackupApiStatus::DEVICE_NOT_REGISTERED;
   }
   std::string model = ResolveOxidizedModel(*node);
   if (!model.empty() && (model != WideToUTF8Prefix(node->getCustomAttribute(ATTR_OXIDIZED_MODEL).cstr(), 63)))
   {
      SetModel(node, model);
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 4,
                      L"OxidizedValidateDeviceRegistration(%ls [%u]): updated model to %hs (driver: %ls, vendor: %ls)", node->getName(),
                      node->getId(), model.c_str(), DriverName(*node), node->getVendor().cstr());
      ReloadNodeSource();
   }
   ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5, L"OxidizedValidateDeviceRegistration(%ls [%u]): device found in Oxidized", node->getName(),
                   node->getId());
   return DeviceBackupApiStatus::SUCCESS;
}

DeviceBackupApiStatus OxidizedStartJob(const Node &node)
{
   if (!IsRegisteredWithOxidized(node))
      return DeviceBackupApiStatus::DEVICE_NOT_REGISTERED;
   std::string body;
   if (!OxidizedGetText(OxidizedNodePath("node/next", GetOxidizedNodeIdentity(node)).c_str(), &body))
   {
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 4, L"OxidizedStartJob(%ls [%u]): failed to trigger backup", node.getName(), node.getId());
      return DeviceBackupApiStatus::EXTERNAL_API_ERROR;
   }
   ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5, L"OxidizedStartJob(%ls [%u]): backup triggered", node.getName(), node.getId());
   InvalidateOxidizedNodeList();
   return DeviceBackupApiStatus::SUCCESS;
}

static const char *JobStatusText(json_t *entry)
{
   const char *text = json_string_value(json_object_get(json_object_get(entry, "last"), "status"));
   if (text == nullptr)
      text = json_string_value(json_object_get(entry, "status"));
   return (text != nullptr) ? text : "unknown";
}

DeviceBackupJobStatus OxidizedGetLastJobStatus(const Node &node)
{
   DeviceBackupJobStatus job{DeviceBackupApiStatus::DEVICE_NOT_REGISTERED, 2, 0, {}};
   if (!IsRegisteredWithOxidized(node))
      return job;
   json_t *list = GetOxidizedNodeList();
   if (list == nullptr)
   {
      job.status = DeviceBackupApiStatus::EXTERNAL_API_ERROR;
      return job;
   }
   json_t *entry = FindOxidizedNode(list, GetOxidizedNodeIdentity(node).name.c_str());
   if (entry != nullptr)
   {
      const char *status = JobStatusText(entry);
      if (!strcasecmp(status, "success"))
      {
         job.jobStatus = 0;
      }
      else if (!strcasecmp(status, "no_connection") || !strcasecmp(status, "timeout"))
      {
         job.jobStatus = 1;
         utf8_to_wchar(status, -1, job.message, 256);
         job.message[255] = 0;
      }
      job.time = ParseOxidizedTime(json_string_value(json_object_get(json_object_get(entry, "last"), "end")));
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5, L"OxidizedGetLastJobStatus(%ls [%u]): status=%hs", node.getName(), node.getId(), status);
      job.status = DeviceBackupApiStatus::SUCCESS;
   }
   json_decref(list);
   return job;
}
