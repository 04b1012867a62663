// A traffic observer as creation makes it, with what its analyser reports.
#include "ovcore-business-trafficobserver.h"
#include "ovcore-objects-pollable.h"

#include <ovjson.h>
#include <ovtext.h>

TrafficObserver::TrafficObserver(const wchar_t *observerName, json_t *request)
    : DataCollectionTarget(observerName, POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION), m_connectorName(json_object_get_text(request, "connectorName")),
      m_credentials(json_document_text(json_object_get(request, "credentials"))),
      m_syncConfig(json_document_text(json_object_get(request, "syncConfig"))),
      m_zoneUIN(static_cast<int32_t>(json_object_get_integer_or(request, "zoneUIN", 0))),
      m_linkedNodeId(static_cast<uint32_t>(json_object_get_integer_or(request, "linkedNodeId", 0))),
      m_removalPolicy(static_cast<int16_t>(json_object_get_integer_or(request, "removalPolicy", 0))),
      m_gracePeriod(static_cast<uint32_t>(json_object_get_integer_or(request, "gracePeriod", 30)))
{
   // Status polls wait for the first discovery of a new observer.
   m_runtimeFlags |= ODF_CONFIGURATION_POLL_PENDING;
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

void TrafficObserver::setAnalyserIdentity(const char *edition, const char *product, const char *version)
{
   LockGuard guard(m_mutex);
   m_edition = edition;
   m_product = product;
   m_version = version;
}

std::string TrafficObserver::getEdition() const
{
   LockGuard guard(m_mutex);
   return m_edition;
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

int16_t TrafficObserver::getConnectionState() const
{
   LockGuard guard(m_mutex);
   return m_connectionState;
}

void TrafficObserver::setConnectionState(int16_t state)
{
   LockGuard guard(m_mutex);
   m_connectionState = state;
}

void TrafficObserver::setDiscoveryResult(int16_t status, time_t when)
{
   LockGuard guard(m_mutex);
   m_lastDiscoveryStatus = status;
   m_lastDiscoveryTime = when;
}

int16_t TrafficObserver::getLastDiscoveryStatus() const
{
   LockGuard guard(m_mutex);
   return m_lastDiscoveryStatus;
}

time_t TrafficObserver::getLastDiscoveryTime() const
{
   LockGuard guard(m_mutex);
   return m_lastDiscoveryTime;
}

json_t *TrafficObserver::copyConnectorConfiguration() const
{
   LockGuard guard(m_mutex);
   return m_credentials.empty() ? nullptr : json_loads(m_credentials.c_str(), 0, nullptr);
}
