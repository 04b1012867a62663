// A traffic observer as creation makes it, with the capabilities, product and version its
// analyser reports; its metrics and tables no connector supplies yet.
#include "ovcore-business-trafficobserver.h"

#include <ovjson.h>
#include <ovtext.h>

TrafficObserver::TrafficObserver(const wchar_t *observerName, json_t *request)
    : DataCollectionTarget(observerName, 0), m_connectorName(json_object_get_text(request, "connectorName")),
      m_credentials(json_document_text(json_object_get(request, "credentials"))),
      m_syncConfig(json_document_text(json_object_get(request, "syncConfig"))),
      m_zoneUIN(static_cast<int32_t>(json_object_get_integer_or(request, "zoneUIN", 0))),
      m_linkedNodeId(static_cast<uint32_t>(json_object_get_integer_or(request, "linkedNodeId", 0))),
      m_removalPolicy(static_cast<int32_t>(json_object_get_integer_or(request, "removalPolicy", 0))),
      m_gracePeriod(static_cast<uint32_t>(json_object_get_integer_or(request, "gracePeriod", 30)))
{
}

DataCollectionError TrafficObserver::getMetricFromConnector(const wchar_t *, wchar_t *, size_t)
{
   return DCE_NOT_SUPPORTED;
}

uint64_t TrafficObserver::getCapabilities() const
{
   LockGuard guard(m_mutex);
   return m_capabilities;
}

void TrafficObserver::setCapabilities(uint64_t capabilities)
{
   LockGuard guard(m_mutex);
   m_capabilities = capabilities;
}

std::string TrafficObserver::getProduct() const
{
   LockGuard guard(m_mutex);
   return m_product;
}

std::string TrafficObserver::getVersion() const
{
   LockGuard guard(m_mutex);
   return m_version;
}

void TrafficObserver::setProductInfo(const std::string &product, const std::string &version)
{
   LockGuard guard(m_mutex);
   m_product = product;
   m_version = version;
}

json_t *TrafficObserver::copyConnectorConfiguration() const
{
   LockGuard guard(m_mutex);
   return m_credentials.empty() ? nullptr : json_loads(m_credentials.c_str(), 0, nullptr);
}
