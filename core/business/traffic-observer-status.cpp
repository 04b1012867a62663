// A traffic observer's status poll: the analyser's API tested through the
// connector, the connection state that follows with its events, the status
// it gives the observer, and the metrics read through the connector.
#include "ovcore-business-traffic-connector.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-business-trafficobserver.h"

#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-events.h"

#include <jansson.h>
#include <ovlog.h>
#include <ovstring.h>
#include <ovtext.h>

#include <cstring>
#include <cwchar>
#include <cwctype>

namespace
{
constexpr int16_t STATE_REACHABLE = 1;
constexpr int16_t STATE_UNREACHABLE = 2;
constexpr int16_t STATE_REJECTED = 3;
constexpr const wchar_t *HOST_ALIAS_METRIC_PREFIX = L"Sync.HostAliases.";

// A connector call with a private copy of the credentials, freed after it.
template <typename Call> auto WithCredentials(const TrafficObserver &observer, Call call)
{
   json_t *credentials = observer.copyConnectorConfiguration();
   auto result = call(credentials);
   json_decref(credentials);
   return result;
}
} // namespace

void TrafficObserver::updateConnectionState(int16_t state, const wchar_t *details)
{
   int16_t oldState;
   {
      LockGuard guard(m_mutex);
      oldState = m_connectionState;
      m_connectionState = state;
   }
   if (state == oldState)
      return;
   setModified(0);
   calculateCompoundStatus(true);
   if ((state == STATE_UNREACHABLE) || (state == STATE_REJECTED))
   {
      EventBuilder(SYS_TRAFFIC_OBSERVER_UNREACHABLE, id)
          .param(L"connectorName", m_connectorName.cstr())
          .param(L"reason", (state == STATE_REJECTED) ? L"authentication failure" : L"API unreachable")
          .param(L"details", (details != nullptr) ? details : L"")
          .post();
   }
   else if ((state == STATE_REACHABLE) && ((oldState == STATE_UNREACHABLE) || (oldState == STATE_REJECTED)))
   {
      EventBuilder(SYS_TRAFFIC_OBSERVER_RECOVERED, id).param(L"connectorName", m_connectorName.cstr()).post();
   }
}

void TrafficObserver::updateBackendInfo(const TrafficBackendInfo &info)
{
   bool changed;
   {
      LockGuard guard(m_mutex);
      changed = (m_product != info.product) || (m_version != info.version) || (m_edition != info.edition) ||
                (m_capabilities != info.capabilities);
      m_product = info.product;
      m_version = info.version;
      m_edition = info.edition;
      m_capabilities = info.capabilities;
   }
   if (changed)
      setModified(0);
}

int TrafficObserver::getAdditionalMostCriticalStatus(StringBuffer *explanation)
{
   int status;
   const wchar_t *reason;
   switch (getConnectionState())
   {
   case STATE_REJECTED:
      status = STATUS_MAJOR;
      reason = L"Analyzer rejected credentials";
      break;
   case STATE_UNREACHABLE:
      status = STATUS_MAJOR;
      reason = L"Analyzer API is not reachable";
      break;
   case STATE_REACHABLE:
      status = STATUS_NORMAL;
      reason = L"Analyzer API is reachable";
      break;
   default:
      status = STATUS_UNKNOWN;
      reason = L"Analyzer connection state is unknown";
      break;
   }
   if (explanation != nullptr)
      explanation->append(reason);
   return status;
}

void TrafficObserver::statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   PollState &state = statusPollState();
   int64_t startTime;
   if (!beginPoll(state, poller, session, requestId, &startTime))
      return;
   sendPollerMsg(L"Starting status poll of traffic observer %ls\r\n", name);
   ovlog_debug_tag(L"poll.status", 5, L"Starting status poll of traffic observer \"%ls\" [%u]", name, id);

   String connectorName = getConnectorName();
   TrafficConnectorInterface *connector = FindTrafficConnector(connectorName.cstr());
   if ((connector != nullptr) && (connector->testConnection != nullptr))
   {
      TrafficBackendInfo info = {};
      TrafficConnectorStatus status = WithCredentials(*this, [&](json_t *credentials) { return connector->testConnection(credentials, &info); });
      if (status == TC_SUCCESS)
      {
         updateBackendInfo(info);
         updateConnectionState(STATE_REACHABLE, nullptr);
         sendPollerMsg(L"   Analyzer API is reachable (%hs %hs %hs)\r\n", info.product, info.version, info.edition);
      }
      else
      {
         const wchar_t *text = GetTrafficConnectorErrorMessage(status);
         updateConnectionState((status == TC_AUTH_ERROR) ? STATE_REJECTED : STATE_UNREACHABLE, text);
         sendPollerMsg(L"\x7F"
                       L"e   Analyzer API is not reachable (%ls)\r\n",
                       text);
         ovlog_debug_tag(L"poll.status", 5, L"TrafficObserver::statusPoll(%ls [%u]): connection test failed (%ls)", name, id, text);
      }
   }
   else if ((connector == nullptr) && !connectorName.isEmpty())
   {
      sendPollerMsg(L"\x7F"
                    L"w   Traffic connector \"%ls\" not found\r\n",
                    connectorName.cstr());
      ovlog_debug_tag(L"poll.status", 5, L"Traffic connector \"%ls\" not found for traffic observer \"%ls\" [%u]", connectorName.cstr(), name,
                      id);
   }

   calculateCompoundStatus(true);
   executeHookScript(L"StatusPoll");
   sendPollerMsg(L"Finished status poll of traffic observer %ls\r\n", name);
   sendPollerMsg(L"Traffic observer status after poll is %ls\r\n", GetStatusAsText(getStatus(), true));
   endPoll(state, startTime);
   ovlog_debug_tag(L"poll.status", 5, L"Finished status poll of traffic observer \"%ls\" [%u]", name, id);
}

DataCollectionError TrafficObserver::getMetricFromOwnSource(int origin, const wchar_t *name, wchar_t *buffer, size_t size)
{
   return (origin == DCI_ORIGIN_TRAFFIC_OBSERVER) ? getMetricFromConnector(name, buffer, size) : DCE_NOT_SUPPORTED;
}

DataCollectionError TrafficObserver::getMetricFromConnector(const wchar_t *metric, wchar_t *buffer, size_t size)
{
   size_t prefixLength = wcslen(HOST_ALIAS_METRIC_PREFIX);
   if (wcsncasecmp(metric, HOST_ALIAS_METRIC_PREFIX, prefixLength) == 0)
   {
      const wchar_t *suffix = metric + prefixLength;
      LockGuard guard(m_mutex);
      if (wcscasecmp(suffix, L"LastRun") == 0)
         swprintf(buffer, size, L"%lld", static_cast<long long>(m_hostAliasLastRun));
      else if (wcscasecmp(suffix, L"RecordsSynced") == 0)
         swprintf(buffer, size, L"%u", m_hostAliasRecordsSynced);
      else if (wcscasecmp(suffix, L"Errors") == 0)
         swprintf(buffer, size, L"%u", m_hostAliasErrors);
      else
         return DCE_NOT_SUPPORTED;
      return DCE_SUCCESS;
   }

   TrafficConnectorInterface *connector = FindTrafficConnector(getConnectorName().cstr());
   if ((connector == nullptr) || (connector->getObserverMetric == nullptr))
      return DCE_NOT_SUPPORTED;
   uint32_t rc = WithCredentials(*this, [&](json_t *credentials) { return connector->getObserverMetric(metric, buffer, size, credentials); });
   ovlog_debug_tag(TRAFFIC_OBSERVER_TAG, 7, L"TrafficObserver(%ls [%u])->getMetricFromConnector(%ls): rc=%d", name, id, metric, static_cast<int>(rc));
   return static_cast<DataCollectionError>(rc);
}
