// A traffic observer pushes to its analyser the names of the nodes matched
// to the hosts its observation points see, as host aliases, on the
// interval of its sync configuration or at once when a task asks for it.
#include "ovcore-business-observation-hosts.h"
#include "ovcore-business-observationpoint.h"
#include "ovcore-business-traffic-connector.h"
#include "ovcore-business-trafficobserver.h"

#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovstrmap.h>

#include <ctime>
#include <string>

namespace
{
constexpr const wchar_t *SYNC_TAG = L"traffic.sync";
constexpr uint64_t CAPABILITY_HOST_ALIASES = 0x40;
} // namespace

void TrafficObserver::syncHostAliases()
{
   TrafficConnectorInterface *connector = FindTrafficConnector(getConnectorName().cstr());
   if ((connector == nullptr) || (connector->syncHostAliases == nullptr))
      return;
   if ((getCapabilities() & CAPABILITY_HOST_ALIASES) == 0)
   {
      ovlog_debug_tag(SYNC_TAG, 6, L"TrafficObserver::syncHostAliases(%ls [%u]): backend does not support host alias sync", name, id);
      return;
   }
   StringMap aliases;
   std::unique_ptr<SharedObjectArray<NetObj>> points(getChildren(OBJECT_OBSERVATIONPOINT));
   for (const auto &point : *points)
      for (const ObservationPointHostRecord &record : GetObservationPointMatchedHosts(point->getId()))
      {
         std::shared_ptr<NetObj> node = FindObjectById(record.nodeId, OBJECT_NODE);
         if (node != nullptr)
            aliases.set(std::wstring(String(record.hostKey).cstr()).substr(0, 127).c_str(), node->getName());
      }
   json_t *credentials = copyConnectorConfiguration();
   TrafficConnectorStatus status = connector->syncHostAliases(aliases, credentials);
   json_decref(credentials);
   {
      LockGuard guard(m_mutex);
      m_hostAliasLastRun = time(nullptr);
      if (status == TC_SUCCESS)
         m_hostAliasRecordsSynced = static_cast<uint32_t>(aliases.size());
      else
         m_hostAliasErrors++;
   }
   setModified(0);
   if (status != TC_SUCCESS)
   {
      const wchar_t *text = GetTrafficConnectorErrorMessage(status);
      ovlog_debug_tag(SYNC_TAG, 5, L"TrafficObserver::syncHostAliases(%ls [%u]): sync failed (%ls)", name, id, text);
      EventBuilder(SYS_TRAFFIC_SYNC_FAILED, id).param(L"surface", L"hostAliases").param(L"error", text).post();
   }
   else
   {
      ovlog_debug_tag(SYNC_TAG, 5, L"TrafficObserver::syncHostAliases(%ls [%u]): %d host aliases synchronized", name, id, aliases.size());
   }
}

void TrafficObserver::runConfigSync(bool force)
{
   uint32_t interval;
   if (!isHostAliasSyncEnabled(&interval))
      return;
   if (!force)
   {
      LockGuard guard(m_mutex);
      if ((m_connectionState != 1) || (time(nullptr) - m_hostAliasLastRun < static_cast<time_t>(interval)))
         return;
   }
   syncHostAliases();
}
