// A traffic observer's configuration poll: the analyser tested, its capture
// points discovered and kept as observation points below the observer, the
// ones no longer reported retired by the removal policy, the hosts of the
// active points in scope matched to nodes, and the outcome recorded.
// Deleting an observer waits for its polls, unless the deletion comes from
// one of them, which would then wait for itself.
#include "ovcore-business-observation-hosts.h"
#include "ovcore-business-observationpoint.h"
#include "ovcore-business-traffic-connector.h"
#include "ovcore-business-trafficobserver.h"

#include "ovcore-objects-insert.h"

#include <jansson.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovunicode-string.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace
{
constexpr const wchar_t *CONF_POLL_TAG = L"poll.conf";
// Recorded as the discovery status; 0 stands for success.
constexpr int16_t DISCOVERY_FAILED = 2;
constexpr int16_t POINT_ACTIVE = 1;
constexpr int16_t POINT_INACTIVE = 2;

// Frees the list a connector returned, which the observer owns, with the networks of each entry.
// The next pointer is read before its entry is deleted; an empty list is fine.
void FreeDescriptors(ObservationPointDescriptor *descriptor)
{
   while (descriptor != nullptr)
   {
      ObservationPointDescriptor *next = descriptor->next;
      delete descriptor->localNetworks;
      delete descriptor;
      descriptor = next;
   }
}

// Returns a separate list of shared references, so points can be deleted or added while a caller
// walks it. The cast holds because the children are filtered by class.
std::vector<std::shared_ptr<ObservationPoint>> PointsOf(const NetObj &observer)
{
   std::unique_ptr<SharedObjectArray<NetObj>> children(observer.getChildren(OBJECT_OBSERVATIONPOINT));
   std::vector<std::shared_ptr<ObservationPoint>> points;
   for (const auto &child : *children)
      points.push_back(std::static_pointer_cast<ObservationPoint>(child));
   return points;
}
} // namespace

// Stores the outcome under the lock, the message cut to 255 bytes, and marks the object as changed
// after the lock is released.
void TrafficObserver::recordDiscovery(int16_t status, const std::string &message)
{
   {
      LockGuard guard(m_mutex);
      m_lastDiscoveryStatus = status;
      m_lastDiscoveryTime = time(nullptr);
      m_lastDiscoveryMessage = message.substr(0, 255);
   }
   setModified(CHANGE_TRAFFIC_DATA);
}

// Goes through the points whose external id is not in seen. It must follow a successful discovery,
// since after a failed one every point would count as missing. The policy is copied under the
// lock, which is released before points are deleted or updated.
void TrafficObserver::retireMissingPoints(const std::set<std::string> &seen)
{
   int16_t policy;
   uint32_t gracePeriod;
   {
      LockGuard guard(m_mutex);
      policy = m_removalPolicy;
      gracePeriod = m_gracePeriod;
   }
   time_t now = time(nullptr);
   for (const auto &point : PointsOf(*this))
   {
      if (seen.count(point->getExternalId()) != 0)
         continue;
      time_t lastDiscovery = point->getLastDiscoveryTime();
      // Policy 1 needs a known last discovery and more than the full grace period since then: with
      // 30 days, exactly 2592000 seconds still keeps the point. The cast comes before the
      // multiplication, which in 32 bits would wrap from 49711 days on.
      if ((policy == 2) || ((policy == 1) && (lastDiscovery != 0) && (now - lastDiscovery > static_cast<time_t>(gracePeriod) * 86400)))
      {
         ovlog_debug_tag(TRAFFIC_OBSERVER_TAG, 5, (policy == 2) ? L"Deleting observation point \"%ls\" [%u] (immediate removal policy)"
                                                                 : L"Deleting observation point \"%ls\" [%u] (grace period expired)",
                         point->getName(), point->getId());
         point->deleteObject();
      }
      else if ((policy == 0) || (policy == 1))
      {
         // Reached with policy 0, or with 1 while the grace period is still running or no
         // discovery time is known. Any other policy leaves the point as it is.
         point->updateState(POINT_INACTIVE, "missing");
         ovlog_debug_tag(TRAFFIC_OBSERVER_TAG, (policy == 0) ? 5 : 6,
                         (policy == 0) ? L"Marked observation point \"%ls\" [%u] as inactive (not found in discovery)"
                                       : L"Marked observation point \"%ls\" [%u] as inactive (grace period not expired)",
                         point->getName(), point->getId());
      }
   }
}

// Tests the connection, fetches the list and brings the points in line with it. Returns false,
// with the failure already recorded, when either step fails; on true the caller still has to
// record the success after host matching.
bool TrafficObserver::discoverPoints(TrafficConnectorInterface *connector)
{
   json_t *credentials = copyConnectorConfiguration();
   // A connector without a connection test, or one that answers TC_NOT_IMPLEMENTED, still goes on
   // to discovery; any other failure skips it.
   TrafficConnectorStatus status = TC_NOT_IMPLEMENTED;
   if (connector->testConnection != nullptr)
   {
      TrafficBackendInfo info = {};
      status = connector->testConnection(credentials, &info);
      if (status == TC_SUCCESS)
      {
         updateBackendInfo(info);
         updateConnectionState(1, nullptr);
         sendPollerMsg(L"   Backend: %hs %hs (%hs), capabilities 0x%08X\r\n", info.product, info.version, info.edition,
                       static_cast<uint32_t>(info.capabilities));
      }
      else if (status != TC_NOT_IMPLEMENTED)
      {
         updateConnectionState((status == TC_AUTH_ERROR) ? 3 : 2, GetTrafficConnectorErrorMessage(status));
      }
   }
   ObservationPointDescriptor *descriptors = nullptr;
   if ((status == TC_SUCCESS) || (status == TC_NOT_IMPLEMENTED))
      status = (connector->discoverPoints != nullptr) ? connector->discoverPoints(credentials, &descriptors) : TC_NOT_IMPLEMENTED;
   json_decref(credentials);
   if (status != TC_SUCCESS)
   {
      const wchar_t *text = GetTrafficConnectorErrorMessage(status);
      sendPollerMsg(L"\x7F"
                    L"e   Observation point discovery failed (%ls)\r\n",
                    text);
      ovlog_debug_tag(TRAFFIC_OBSERVER_TAG, 5, L"Point discovery failed for traffic observer \"%ls\" [%u] (%ls)", name, id, text);
      recordDiscovery(DISCOVERY_FAILED, WideToUTF8(text));
      // The list is freed on failure too, as a connector may have filled part of it.
      FreeDescriptors(descriptors);
      return false;
   }

   sendPollerMsg(L"   Discovery successful, reconciling observation points\r\n");
   ovlog_debug_tag(TRAFFIC_OBSERVER_TAG, 5, L"Point discovery completed for traffic observer \"%ls\" [%u]%ls", name, id,
                   (descriptors == nullptr) ? L" (no points reported)" : L"");
   std::set<std::string> seen;
   auto self = std::static_pointer_cast<TrafficObserver>(NetObj::self());
   for (ObservationPointDescriptor *d = descriptors; (d != nullptr) && !IsServerFlagSet(AF_SHUTDOWN); d = d->next)
   {
      std::shared_ptr<ObservationPoint> existing;
      // The children are read again for each descriptor, so an external id that comes twice finds
      // the point made the first time and updates it.
      for (const auto &point : PointsOf(*this))
         existing = (point->getExternalId() == d->externalId) ? point : existing;
      if (existing != nullptr)
      {
         existing->updateFromDiscovery(*d, id);
         ovlog_debug_tag(TRAFFIC_OBSERVER_TAG, 6, L"Updated existing observation point \"%ls\" [%u] (external ID: %hs)", existing->getName(),
                         existing->getId(), d->externalId);
      }
      else
      {
         // Takes at most the first 63 bytes of the name; strnlen also ends the read there when no
         // terminator is found.
         auto point = std::make_shared<ObservationPoint>(String(std::string(d->name, strnlen(d->name, 63)).c_str()).cstr());
         if (!NetObjInsert(point, true, false))
         {
            sendPollerMsg(L"\x7Fw   Observation point \"%hs\" not created: it cannot be stored\r\n", d->name);
            // Skips this point but not the rest of the list.
            continue;
         }
         // The order counts: the point gets its data and its parent before publish is called.
         point->updateFromDiscovery(*d, id);
         NetObj::linkObjects(self, point);
         point->publish();
         sendPollerMsg(L"   Created new observation point \"%hs\" (external ID: %hs)\r\n", d->name, d->externalId);
         ovlog_debug_tag(TRAFFIC_OBSERVER_TAG, 5, L"Created new observation point \"%hs\" [%u] (external ID: %hs)", d->name, point->getId(),
                         d->externalId);
      }
      seen.insert(d->externalId);
   }
   FreeDescriptors(descriptors);
   retireMissingPoints(seen);
   return true;
}

void TrafficObserver::configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   PollState &state = configurationPollState();
   int64_t startTime;
   // Without a started poll there is nothing to end, so endPoll is not called here.
   if (!beginPoll(state, poller, session, requestId, &startTime))
      return;
   ovlog_debug_tag(CONF_POLL_TAG, 5, L"Starting configuration poll of traffic observer \"%ls\" [%u]", name, id);
   sendPollerMsg(L"Starting configuration poll of traffic observer %ls\r\n", name);

   String connectorName = getConnectorName();
   TrafficConnectorInterface *connector = FindTrafficConnector(connectorName.cstr());
   if (connector == nullptr)
   {
      sendPollerMsg(L"\x7F"
                    L"e   Traffic connector \"%ls\" not found\r\n",
                    connectorName.cstr());
      ovlog_debug_tag(CONF_POLL_TAG, 5, L"Traffic connector \"%ls\" not found for traffic observer \"%ls\" [%u]", connectorName.cstr(), name,
                      id);
      recordDiscovery(DISCOVERY_FAILED, "Traffic connector not found");
   }
   else
   {
      sendPollerMsg(L"   Using traffic connector \"%ls\"\r\n", connectorName.cstr());
      if (discoverPoints(connector))
      {
         for (const auto &point : PointsOf(*this))
         {
            if (IsServerFlagSet(AF_SHUTDOWN))
               break;
            if (!point->isInScope() || (point->getPointState() != POINT_ACTIVE))
               continue;
            sendPollerMsg(L"   Running host matching for observation point %ls\r\n", point->getName());
            MatchObservationPointHosts(point.get());
         }
         // A poll cut short by shutdown is ended without a success record, hook script or passed
         // flag, since some points may not have been matched.
         if (IsServerFlagSet(AF_SHUTDOWN))
         {
            endPoll(state, startTime);
            return;
         }
         // Success is recorded here, after host matching. A failure was already recorded inside
         // discoverPoints and must not be overwritten.
         recordDiscovery(0, std::string());
      }
   }

   executeHookScript(L"ConfigurationPoll");
   sendPollerMsg(L"Finished configuration poll of traffic observer %ls\r\n", name);
   {
      LockGuard guard(m_mutex);
      // The flags change after failed discoveries as well: they say that a poll has run, not that
      // it succeeded.
      m_runtimeFlags = (m_runtimeFlags & ~ODF_CONFIGURATION_POLL_PENDING) | ODF_CONFIGURATION_POLL_PASSED;
   }
   endPoll(state, startTime);
   ovlog_debug_tag(CONF_POLL_TAG, 5, L"Finished configuration poll of traffic observer \"%ls\" [%u]", name, id);
}

void TrafficObserver::prepareForDeletion()
{
   ovlog_debug_tag(L"obj.lifecycle", 4, L"TrafficObserver::prepareForDeletion(%ls [%u]): waiting for outstanding polls to finish", name, id);
   // Looks at the two poll states every 100 ms. A poll on another thread could still add points,
   // so the list below is taken after this wait.
   while (getPollState(0).isPendingElsewhere() || getPollState(1).isPendingElsewhere())
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
   ovlog_debug_tag(L"obj.lifecycle", 4, L"TrafficObserver::prepareForDeletion(%ls [%u]): no outstanding polls left", name, id);
   for (const auto &point : PointsOf(*this))
      point->deleteObject(this);
   DataCollectionTarget::prepareForDeletion();
}
