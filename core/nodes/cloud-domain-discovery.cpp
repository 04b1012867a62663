// A cloud domain's configuration poll: the connector's discovery mirrored
// as the tree of resources below the domain.
#include "ovcore-classes-clock.h"
#include "ovcore-classes-cloud-connector.h"
#include "ovcore-classes-clouddomain.h"
#include "ovcore-classes-resource.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-usable-address.h"
#include "ovcore-objects-memory.h"

#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <jansson.h>

#include <cwchar>

static const wchar_t *const CLOUD_CONF_POLL_TAG = L"poll.conf";
static const wchar_t *const CLOUD_DISCOVERY_TAG = L"cloud.discovery";

static String NameOf(const ResourceDescriptor &descriptor)
{
   wchar_t resourceName[64];
   utf8_to_wchar(descriptor.name, -1, resourceName, 64);
   resourceName[63] = 0;
   return String(resourceName);
}

static std::shared_ptr<Resource> FindChildResource(const NetObj &parent, const std::wstring &cloudId)
{
   std::unique_ptr<SharedObjectArray<NetObj>> children(parent.getChildren(OBJECT_RESOURCE));
   for (const std::shared_ptr<NetObj> &child : *children)
   {
      auto resource = std::static_pointer_cast<Resource>(child);
      if (wcscmp(resource->getCloudResourceId().cstr(), cloudId.c_str()) == 0)
         return resource;
   }
   return nullptr;
}

void CloudDomain::setDiscoveryResult(int16_t status, const char *message)
{
   LockGuard guard(m_mutex);
   m_lastDiscoveryStatus = status;
   m_lastDiscoveryTime = ClassesNow();
   m_lastDiscoveryMessage = message;
   setModified(CHANGE_CLOUD_DATA);
}

std::shared_ptr<Resource> CloudDomain::createResource(const ResourceDescriptor &descriptor, const std::shared_ptr<NetObj> &parent)
{
   auto resource = MakeObject<Resource>(NameOf(descriptor).cstr());
   if (!NetObjInsert(resource, true, false))
   {
      sendPollerMsg(L"\x7Fw   Resource \"%hs\" not created: it cannot be stored\r\n", descriptor.name);
      return nullptr;
   }
   resource->updateFromDiscovery(descriptor, parent->getId());
   resource->setOwnerDomain(std::static_pointer_cast<CloudDomain>(self()));
   NetObj::linkObjects(parent, resource);
   resource->publish();
   sendPollerMsg(L"   Created new resource \"%hs\" (cloud ID: %hs)\r\n", descriptor.name, descriptor.cloudId);
   ovlog_debug_tag(CLOUD_DISCOVERY_TAG, 5, L"Created new resource \"%hs\" [%u] (cloud ID: %hs) under parent [%u]", descriptor.name,
                   resource->getId(), descriptor.cloudId, parent->getId());
   return resource;
}

// A usable address finds its node in any zone; otherwise, or when none has
// it, the first node of zone 0 with the host name does.
void CloudDomain::linkToHostNode(Resource *resource, const char *host)
{
   InetAddress address = InetAddress::resolveHostName(host);
   std::shared_ptr<Node> node = IsUsableUnicastAddress(address) ? FindNodeByIP(0, true, address) : nullptr;
   if (node == nullptr)
   {
      String hostName(host);
      node = std::static_pointer_cast<Node>(FindObject(
          [&hostName](NetObj *object)
          {
             auto candidate = static_cast<Node *>(object);
             return (candidate->getZoneUIN() == 0) && (wcscasecmp(candidate->getPrimaryHostName().cstr(), hostName.cstr()) == 0);
          },
          OBJECT_NODE));
   }
   if (node == nullptr)
      return;
   resource->setLinkedNodeId(node->getId());
   ovlog_debug_tag(CLOUD_DISCOVERY_TAG, 6, L"Linked resource \"%ls\" [%u] to node \"%ls\" [%u]", resource->getName(), resource->getId(),
                   node->getName(), node->getId());
}

void CloudDomain::processDescriptors(const ResourceDescriptor *list, uint32_t parentId, std::set<std::wstring> *seen)
{
   for (const ResourceDescriptor *descriptor = list; descriptor != nullptr; descriptor = descriptor->next)
   {
      if (IsServerFlagSet(AF_SHUTDOWN))
         return;
      std::shared_ptr<NetObj> parent = FindObjectById(parentId);
      if (parent == nullptr)
         return;
      std::wstring cloudId = CloudIdOf(*descriptor);
      std::shared_ptr<Resource> resource = FindChildResource(*parent, cloudId);
      if (resource != nullptr)
      {
         resource->updateFromDiscovery(*descriptor, parentId);
         resource->setName(NameOf(*descriptor));
         ovlog_debug_tag(CLOUD_DISCOVERY_TAG, 6, L"Updated existing resource \"%ls\" [%u] (cloud ID: %hs)", resource->getName(),
                         resource->getId(), descriptor->cloudId);
      }
      else
      {
         resource = createResource(*descriptor, parent);
         if (resource == nullptr)
            continue;
      }
      if (descriptor->host[0] != 0)
         linkToHostNode(resource.get(), descriptor->host);
      seen->insert(cloudId);
      if (descriptor->firstChild != nullptr)
         processDescriptors(descriptor->firstChild, resource->getId(), seen);
   }
}

void CloudDomain::retireResource(Resource *resource, int16_t removalPolicy, uint32_t gracePeriod)
{
   switch (removalPolicy)
   {
   case RESOURCE_REMOVAL_MARK_INACTIVE:
      resource->updateState(RESOURCE_STATE_INACTIVE, "missing");
      ovlog_debug_tag(CLOUD_DISCOVERY_TAG, 5, L"Marked resource \"%ls\" [%u] as inactive (not found in discovery)", resource->getName(),
                      resource->getId());
      break;
   case RESOURCE_REMOVAL_AFTER_GRACE_PERIOD:
   {
      time_t lastSeen = resource->getLastDiscoveryTime();
      if ((lastSeen != 0) && (ClassesNow() - lastSeen > static_cast<time_t>(gracePeriod) * 86400))
      {
         ovlog_debug_tag(CLOUD_DISCOVERY_TAG, 5, L"Deleting resource \"%ls\" [%u] (grace period expired)", resource->getName(),
                         resource->getId());
         resource->deleteObject();
      }
      else
      {
         resource->updateState(RESOURCE_STATE_INACTIVE, "missing");
         ovlog_debug_tag(CLOUD_DISCOVERY_TAG, 6, L"Marked resource \"%ls\" [%u] as inactive (grace period not expired)",
                         resource->getName(), resource->getId());
      }
      break;
   }
   case RESOURCE_REMOVAL_IMMEDIATE:
      ovlog_debug_tag(CLOUD_DISCOVERY_TAG, 5, L"Deleting resource \"%ls\" [%u] (immediate removal policy)", resource->getName(),
                      resource->getId());
      resource->deleteObject();
      break;
   default:
      break;
   }
}

void CloudDomain::reconcile(uint32_t parentId, const std::set<std::wstring> &seen, int16_t removalPolicy, uint32_t gracePeriod)
{
   std::shared_ptr<NetObj> parent = FindObjectById(parentId);
   if (parent == nullptr)
      return;
   std::unique_ptr<SharedObjectArray<NetObj>> children(parent->getChildren(OBJECT_RESOURCE));
   for (const std::shared_ptr<NetObj> &child : *children)
   {
      auto &resource = static_cast<Resource &>(*child);
      reconcile(resource.getId(), seen, removalPolicy, gracePeriod);
      if (seen.count(resource.getCloudResourceId().cstr()) == 0)
         retireResource(&resource, removalPolicy, gracePeriod);
   }
}

void CloudDomain::configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   PollState &state = configurationPollState();
   int64_t startTime;
   if (!beginPoll(state, poller, session, requestId, &startTime))
      return;
   ovlog_debug_tag(CLOUD_CONF_POLL_TAG, 5, L"Starting configuration poll of cloud domain \"%ls\" [%u]", name, id);
   sendPollerMsg(L"Starting configuration poll of cloud domain %ls\r\n", name);
   poller->setStatus(L"discover");

   SharedString connectorName = getConnectorName();
   CloudConnectorInterface *connector = FindCloudConnector(connectorName);
   if (connector == nullptr)
   {
      sendPollerMsg(L"\x7F"
                    L"e   Cloud connector \"%ls\" not found\r\n",
                    connectorName.cstr());
      ovlog_debug_tag(CLOUD_CONF_POLL_TAG, 5, L"Cloud connector \"%ls\" not found for cloud domain \"%ls\" [%u]", connectorName.cstr(),
                      name, id);
      setDiscoveryResult(CLOUD_DISCOVERY_FAILURE, "Cloud connector not found");
   }
   else
   {
      sendPollerMsg(L"   Using cloud connector \"%ls\"\r\n", connectorName.cstr());
      json_t *credentials = copyCredentials();
      m_mutex.lock();
      SharedString filter = m_discoveryFilter;
      m_mutex.unlock();
      ResourceDescriptor *discovered = connector->discover(credentials, filter.cstr());
      json_decref(credentials);
      if (discovered == nullptr)
      {
         sendPollerMsg(L"\x7F"
                       L"e   Discovery returned no results\r\n");
         ovlog_debug_tag(CLOUD_DISCOVERY_TAG, 5, L"Discovery returned no results for cloud domain \"%ls\" [%u]", name, id);
         setDiscoveryResult(CLOUD_DISCOVERY_FAILURE, "Discovery returned no results");
      }
      else
      {
         sendPollerMsg(L"   Discovery successful, reconciling resources\r\n");
         ovlog_debug_tag(CLOUD_DISCOVERY_TAG, 5, L"Discovery returned results for cloud domain \"%ls\" [%u]", name, id);
         std::set<std::wstring> seen;
         processDescriptors(discovered, id, &seen);
         if (IsServerFlagSet(AF_SHUTDOWN))
         {
            delete discovered;
            endPoll(state, startTime);
            return;
         }
         poller->setStatus(L"reconcile");
         reconcile(id, seen, getRemovalPolicy(), getGracePeriod());
         setDiscoveryResult(CLOUD_DISCOVERY_SUCCESS, "");
         delete discovered;
      }
   }

   poller->setStatus(L"hook");
   executeHookScript(L"ConfigurationPoll");
   sendPollerMsg(L"Finished configuration poll of cloud domain %ls\r\n", name);
   {
      LockGuard guard(m_mutex);
      m_runtimeFlags &= ~ODF_NEW_OBJECT;
      m_runtimeFlags |= ODF_CONFIGURATION_POLL_PASSED;
   }
   endPoll(state, startTime);
   ovlog_debug_tag(CLOUD_CONF_POLL_TAG, 5, L"Finished configuration poll of cloud domain \"%ls\" [%u]", name, id);
}
