// A traffic observation point with what its observer's discovery reports of it; its metrics and
// tables come from its observer's connector.
#include "ovcore-business-observationpoint.h"
#include "ovcore-business-traffic-connector.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-business-trafficobserver.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"

#include <ovunicode-string.h>

#include <ctime>

// Holds what is known of a point under one mutex and fetches its metrics and tables on demand.
// Collection requests go from the origin check to the owning observer, then to that observer's
// connector, which is called with the point's external id and a copy of the configuration.
// Discovery feeds updateFromDiscovery, which stores the details and passes later state changes to
// updateState, where the event is posted. Getters return copies, so callers hold no reference into
// the guarded data.
ObservationPoint::ObservationPoint(const wchar_t *pointName) : DataCollectionTarget(pointName, POLL_TYPE_STATUS) {}

DataCollectionError ObservationPoint::getMetricFromOwnSource(int origin, const wchar_t *name, wchar_t *buffer, size_t size)
{
   // Requests of another origin are refused here and do not reach the connector.
   return (origin == DCI_ORIGIN_TRAFFIC_OBSERVER) ? getMetricFromConnector(name, buffer, size) : DCE_NOT_SUPPORTED;
}

DataCollectionError ObservationPoint::getTableFromOwnSource(int origin, const wchar_t *name, std::shared_ptr<Table> *table)
{
   return (origin == DCI_ORIGIN_TRAFFIC_OBSERVER) ? getTableFromConnector(name, table) : DCE_NOT_SUPPORTED;
}

DataCollectionError ObservationPoint::getMetricFromConnector(const wchar_t *metric, wchar_t *buffer, size_t size)
{
   std::shared_ptr<TrafficObserver> owner = getOwner();
   TrafficConnectorInterface *connector = (owner != nullptr) ? FindTrafficConnector(owner->getConnectorName().cstr()) : nullptr;
   // A point without an observer, an observer whose connector is not found and a connector without
   // this entry all end in the same answer.
   if ((connector == nullptr) || (connector->getPointMetric == nullptr))
      return DCE_NOT_SUPPORTED;
   json_t *credentials = owner->copyConnectorConfiguration();
   uint32_t rc = connector->getPointMetric(getExternalId().c_str(), metric, buffer, size, credentials);
   json_decref(credentials);
   // The code is cast without translation, so a connector has to return DataCollectionError
   // values.
   return static_cast<DataCollectionError>(rc);
}

DataCollectionError ObservationPoint::getTableFromConnector(const wchar_t *tableName, std::shared_ptr<Table> *table)
{
   std::shared_ptr<TrafficObserver> owner = getOwner();
   TrafficConnectorInterface *connector = (owner != nullptr) ? FindTrafficConnector(owner->getConnectorName().cstr()) : nullptr;
   if ((connector == nullptr) || (connector->getPointTable == nullptr))
      return DCE_NOT_SUPPORTED;
   // The copy is owned here and released after the call, whatever the result code is.
   json_t *credentials = owner->copyConnectorConfiguration();
   uint32_t rc = connector->getPointTable(getExternalId().c_str(), tableName, table, credentials);
   json_decref(credentials);
   return static_cast<DataCollectionError>(rc);
}

std::shared_ptr<TrafficObserver> ObservationPoint::getOwner() const
{
   std::unique_ptr<SharedObjectArray<NetObj>> observers(getParents(OBJECT_TRAFFICOBSERVER));
   // The parents are filtered by class, which is what allows the static cast. If there are several
   // observers, the first one is taken.
   return observers->isEmpty() ? nullptr : std::static_pointer_cast<TrafficObserver>(observers->getShared(0));
}

int32_t ObservationPoint::getZoneUIN() const
{
   LockGuard guard(m_mutex);
   return m_details.zoneUIN;
}

int32_t ObservationPoint::getEffectiveZoneUIN() const
{
   int32_t own = getZoneUIN();
   // -1 means the point has no zone of its own. Own zone 3 gives 3; own -1 with an observer in
   // zone 5 gives 5. Without an observer the result stays -1, which makes host matching search all
   // zones when zoning is enabled.
   if (own != -1)
      return own;
   std::shared_ptr<TrafficObserver> owner = getOwner();
   return (owner != nullptr) ? owner->getZoneUIN() : -1;
}

void ObservationPoint::setDetails(const ObservationPointDetails &details)
{
   LockGuard guard(m_mutex);
   // Replaces all details at once and does not mark the object as modified, so loading causes no
   // write back.
   m_details = details;
}

uint32_t ObservationPoint::getObserverId() const
{
   LockGuard guard(m_mutex);
   return m_details.observerId;
}

std::string ObservationPoint::getExternalId() const
{
   LockGuard guard(m_mutex);
   return m_details.externalId;
}

std::string ObservationPoint::getLocalNetworks() const
{
   LockGuard guard(m_mutex);
   return m_details.localNetworks;
}

std::string ObservationPoint::getProviderState() const
{
   LockGuard guard(m_mutex);
   return m_details.providerState;
}

std::string ObservationPoint::getPointType() const
{
   LockGuard guard(m_mutex);
   return m_details.pointType;
}

bool ObservationPoint::isInScope() const
{
   LockGuard guard(m_mutex);
   return m_details.inScope;
}

uint32_t ObservationPoint::getSamplingRate() const
{
   LockGuard guard(m_mutex);
   return m_details.samplingRate;
}

int16_t ObservationPoint::getPointState() const
{
   LockGuard guard(m_mutex);
   return m_details.state;
}

time_t ObservationPoint::getLastDiscoveryTime() const
{
   LockGuard guard(m_mutex);
   return m_details.lastDiscoveryTime;
}

void ObservationPoint::updateFromDiscovery(const ObservationPointDescriptor &descriptor, uint32_t observerId)
{
   std::string networks;
   for (int i = 0; (descriptor.localNetworks != nullptr) && (i < descriptor.localNetworks->size()); i++)
   {
      std::string network = WideToUTF8(descriptor.localNetworks->get(i)).substr(0, 255);
      // The extra 1 is the comma, needed from the second network on. With 3990 bytes collected, a
      // network of 10 bytes would make 4001, above 3999, so the list ends before it. Stopping at a
      // whole entry avoids storing a cut network at the end.
      if (networks.size() + network.size() + (networks.empty() ? 0 : 1) > 3999)
         break;
      networks += (networks.empty() ? "" : ",") + network;
   }
   bool firstDiscovery;
   {
      LockGuard guard(m_mutex);
      m_details.observerId = observerId;
      m_details.externalId = descriptor.externalId;
      m_details.pointType = descriptor.pointType;
      m_details.samplingRate = descriptor.samplingRate;
      m_details.localNetworks = networks;
      // Must be read before the next line sets the time, since zero is the sign that the point was
      // never discovered.
      firstDiscovery = (m_details.lastDiscoveryTime == 0);
      m_details.lastDiscoveryTime = time(nullptr);
      if (firstDiscovery)
      {
         // The first state is a starting value, not a change, so it is stored without an event.
         // The scope is taken from discovery this once; later runs leave it alone.
         m_details.state = descriptor.state;
         m_details.providerState = descriptor.providerState;
         m_details.inScope = descriptor.inScope;
      }
   }
   // Called after the guard's scope has ended, because updateState locks the same mutex itself.
   if (!firstDiscovery)
      updateState(descriptor.state, descriptor.providerState);
   setModified(CHANGE_TRAFFIC_DATA);
}

void ObservationPoint::updateState(int16_t state, const char *providerState)
{
   int16_t oldState;
   std::string externalId;
   {
      LockGuard guard(m_mutex);
      // Nothing is saved or posted when both values are unchanged. providerState must not be null,
      // as it is compared with and assigned to a std::string.
      if ((m_details.state == state) && (m_details.providerState == providerState))
         return;
      oldState = m_details.state;
      m_details.state = state;
      m_details.providerState = providerState;
      externalId = m_details.externalId;
   }
   setModified(CHANGE_TRAFFIC_DATA);
   // A new provider text with the same state is worth saving but posts no event. Going from 1 to 2
   // does both.
   if (oldState == state)
      return;
   // Uses the copies taken under the lock, so the event is built and posted with the mutex
   // released. The external id is cut to 127 bytes and the provider state to 63.
   EventBuilder(SYS_OBSERVATION_POINT_STATE_CHANGED, id)
       .param(L"externalId", String(externalId.substr(0, 127).c_str()).cstr())
       .param(L"oldState", static_cast<int32_t>(oldState))
       .param(L"newState", static_cast<int32_t>(state))
       .param(L"providerState", String(std::string(providerState).substr(0, 63).c_str()).cstr())
       .post();
}
