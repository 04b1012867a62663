// A cloud resource: its status from the state its connector reports, the data discovery
// brings, the domain that owns it, and its metrics and state asked of the domain's connector.
#include "ovcore-classes-resource.h"

#include "ovcore-classes-clock.h"
#include "ovcore-classes-cloud-connector.h"
#include "ovcore-classes-clouddomain.h"
#include "ovcore-datacoll-item.h"

#include <ovlog.h>
#include <ovthread.h>
#include <ovunicode.h>

#include <jansson.h>

#include <cstring>

static const wchar_t *const RESOURCE_LIFECYCLE_TAG = L"obj.lifecycle";

Resource::Resource() : DataCollectionTarget(POLL_TYPE_STATUS)
{
   m_status = STATUS_NORMAL;
}

Resource::Resource(const wchar_t *resourceName) : DataCollectionTarget(resourceName, POLL_TYPE_STATUS)
{
   m_status = STATUS_NORMAL;
}

Resource::~Resource()
{
   delete m_tags;
}

void Resource::prepareForDeletion()
{
   ovlog_debug_tag(RESOURCE_LIFECYCLE_TAG, 4, L"Resource::prepareForDeletion(%ls [%u]): waiting for outstanding polls to finish", name, id);
   while (statusPollState().isPendingElsewhere())
      ThreadSleepMs(100);
   ovlog_debug_tag(RESOURCE_LIFECYCLE_TAG, 4, L"Resource::prepareForDeletion(%ls [%u]): no outstanding polls left", name, id);
   DataCollectionTarget::prepareForDeletion();
}

int Resource::getAdditionalMostCriticalStatus(StringBuffer *explanation)
{
   struct StateStatus
   {
      int status;
      const wchar_t *text;
   };
   static const StateStatus byState[] = {
       {STATUS_UNKNOWN, L"Resource state is unknown"}, {STATUS_NORMAL, L"Resource is active"},
       {STATUS_WARNING, L"Resource is degraded"},      {STATUS_MINOR, L"Resource is inactive"},
       {STATUS_CRITICAL, L"Resource has failed"},      {STATUS_NORMAL, L"Resource is being created"},
       {STATUS_WARNING, L"Resource is being deleted"}, {STATUS_MAJOR, L"Resource is unreachable"},
   };
   int16_t state = getState();
   const StateStatus &entry =
       ((state > 0) && (state < static_cast<int16_t>(sizeof(byState) / sizeof(byState[0])))) ? byState[state] : byState[0];
   if (explanation != nullptr)
      explanation->append(entry.text);
   return entry.status;
}

std::wstring CloudIdOf(const ResourceDescriptor &descriptor)
{
   wchar_t cloudId[1024];
   utf8_to_wchar(descriptor.cloudId, -1, cloudId, 1024);
   cloudId[1023] = 0;
   return cloudId;
}

void Resource::updateFromDiscovery(const ResourceDescriptor &descriptor, uint32_t parentId)
{
   std::wstring cloudId = CloudIdOf(descriptor);
   LockGuard guard(m_mutex);
   m_cloudResourceId = SharedString(cloudId.c_str());
   m_resourceType = descriptor.type;
   m_region = descriptor.region;
   m_state = descriptor.state;
   m_providerState = descriptor.providerState;
   m_parentId = parentId;
   m_lastDiscoveryTime = ClassesNow();
   delete m_tags;
   m_tags = (descriptor.tags != nullptr) ? new StringMap(*descriptor.tags) : nullptr;
   setModified(CHANGE_CLOUD_DATA);
}

void Resource::updateState(int16_t state, const char *providerState)
{
   LockGuard guard(m_mutex);
   if ((state == m_state) && (m_providerState == providerState))
      return;
   m_state = state;
   m_providerState = providerState;
   setModified(CHANGE_CLOUD_DATA);
}

void Resource::setLinkedNodeId(uint32_t nodeId)
{
   LockGuard guard(m_mutex);
   if (nodeId == m_linkedNodeId)
      return;
   m_linkedNodeId = nodeId;
   setModified(CHANGE_CLOUD_DATA);
}

void Resource::setOwnerDomain(const std::shared_ptr<CloudDomain> &domain)
{
   LockGuard guard(m_mutex);
   m_ownerDomain = domain;
}

std::shared_ptr<CloudDomain> Resource::getOwnerDomain() const
{
   LockGuard guard(m_mutex);
   std::shared_ptr<CloudDomain> domain = m_ownerDomain.lock();
   return ((domain != nullptr) && !domain->isDeleted()) ? domain : nullptr;
}

SharedString Resource::getCloudResourceId() const
{
   LockGuard guard(m_mutex);
   return m_cloudResourceId;
}

uint32_t Resource::getParentId() const
{
   LockGuard guard(m_mutex);
   return m_parentId;
}

int16_t Resource::getState() const
{
   LockGuard guard(m_mutex);
   return m_state;
}

std::string Resource::getProviderState() const
{
   LockGuard guard(m_mutex);
   return m_providerState;
}

uint32_t Resource::getLinkedNodeId() const
{
   LockGuard guard(m_mutex);
   return m_linkedNodeId;
}

time_t Resource::getLastDiscoveryTime() const
{
   LockGuard guard(m_mutex);
   return m_lastDiscoveryTime;
}

std::string Resource::getResourceType() const
{
   LockGuard guard(m_mutex);
   return m_resourceType;
}

std::string Resource::getRegion() const
{
   LockGuard guard(m_mutex);
   return m_region;
}

std::string Resource::getAccountId() const
{
   LockGuard guard(m_mutex);
   return m_accountId;
}

StringMap Resource::getTags() const
{
   LockGuard guard(m_mutex);
   return (m_tags != nullptr) ? *m_tags : StringMap();
}

DataCollectionError Resource::getMetricFromOwnSource(int origin, const wchar_t *name, wchar_t *buffer, size_t size)
{
   return (origin == DCI_ORIGIN_CLOUD) ? getMetricFromCloudConnector(name, buffer, size) : DCE_NOT_SUPPORTED;
}

DataCollectionError Resource::getMetricFromCloudConnector(const wchar_t *metricName, wchar_t *buffer, size_t size)
{
   std::shared_ptr<CloudDomain> domain = getOwnerDomain();
   CloudConnectorInterface *connector = (domain != nullptr) ? FindCloudConnector(domain->getConnectorName()) : nullptr;
   if (connector == nullptr)
      return DCE_NOT_SUPPORTED;
   json_t *credentials = domain->copyCredentials();
   int result = connector->getMetric(getCloudResourceId(), metricName, nullptr, buffer, size, credentials);
   json_decref(credentials);
   ovlog_debug_tag(L"dc.cloud", 7, L"Resource(%ls)->getMetricFromCloudConnector(%ls): result=%d", name, metricName, result);
   return static_cast<DataCollectionError>(result);
}

Resource::StateQuery Resource::queryState(CloudConnectorInterface *connector, json_t *credentials, int16_t *state, char *providerState)
{
   memset(providerState, 0, 256);
   *state = connector->getResourceState(getCloudResourceId(), providerState, 256, credentials);
   providerState[255] = 0;
   if (*state < 0)
      return StateQuery::FAILED;
   {
      LockGuard guard(m_mutex);
      if ((*state == m_state) && (m_providerState == providerState))
         return StateQuery::UNCHANGED;
   }
   updateState(*state, providerState);
   return StateQuery::CHANGED;
}
