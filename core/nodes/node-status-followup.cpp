// What a status poll refreshes once the node answers: uptime and restarts
// of the system and of the agent, the location, the agent's own health and
// the difference between the agent's clock and the server's.
#include "ovcore-comm-device-context.h"
#include "ovcore-comm-file-monitoring.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-nodes-node.h"

#include <ovgeolocation.h>
#include <ovlog.h>
#include <ovsnmp-transport.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvndd.h>
#include <ovtext.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#define DEBUG_TAG_FOLLOWUP L"poll.status"

// Beyond this the clocks are brought together.
#define MAX_CLOCK_OFFSET_MS 5000

// A number in any base the text announces; a text that is none reads as 0.
static int32_t ParseMetric(const wchar_t *text)
{
   return static_cast<int32_t>(wcstol(text, nullptr, 0));
}

bool Node::readSystemUptime(int64_t *uptime, const wchar_t **source)
{
   wchar_t value[256];
   if (getMetricFromAgent(L"System.Uptime", value, 256) == DCE_SUCCESS)
   {
      *uptime = ParseMetric(value);
      *source = L"agent";
      return true;
   }
   // A node without SNMP would only make the poll wait out the time-out.
   if (((getCapabilities() & NC_IS_SNMP) != 0) &&
       (getMetricFromSNMP(getSnmpPort(), getSnmpVersion(), L".1.3.6.1.2.1.1.3.0", value, 256, 0, nullptr, nullptr) == DCE_SUCCESS))
   {
      *uptime = ParseMetric(value) / 100;
      *source = L"SNMP";
      return true;
   }
   return false;
}

void Node::checkSystemUptime(uint32_t requestId)
{
   int64_t uptime = 0;
   const wchar_t *source = nullptr;
   int64_t previous;
   {
      LockGuard guard(m_mutex);
      previous = m_pollState.lastSystemUptime;
   }
   if (!readSystemUptime(&uptime, &source))
   {
      ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): unable to get system uptime", name, id);
      return;
   }
   time_t bootTime = time(nullptr) - static_cast<time_t>(uptime);
   {
      LockGuard guard(m_mutex);
      m_pollState.lastSystemUptime = uptime;
      m_pollState.bootTime = bootTime;
   }
   ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): boot time set to %u from %ls", name, id, static_cast<uint32_t>(bootTime),
                   source);
   if ((previous == 0) || (uptime >= previous))
      return;
   ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): system restart detected (previous uptime = %lld, new uptime = %lld)",
                   name, id, static_cast<long long>(previous), static_cast<long long>(uptime));
   sendPollerMsg(L"System was restarted since last status poll\r\n");
   if ((getFlags() & NF_DISABLE_CONF_POLL) != 0)
   {
      ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): interface resync after restart skipped (configuration poll disabled)",
                      name, id);
      sendPollerMsg(L"Interface resync skipped (configuration poll disabled)\r\n");
      return;
   }
   updateInterfaceConfiguration(requestId);
}

void Node::checkAgentUptime()
{
   if ((getCapabilities() & NC_IS_NATIVE_AGENT) == 0)
   {
      LockGuard guard(m_mutex);
      m_pollState.lastAgentUptime = 0;
      return;
   }
   wchar_t value[256];
   if (getMetricFromAgent(L"Agent.Uptime", value, 256) != DCE_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): unable to get agent uptime", name, id);
      FileMonitoringList::removeByNode(id);
      LockGuard guard(m_mutex);
      m_pollState.lastAgentUptime = 0;
      return;
   }
   int64_t uptime = ParseMetric(value);
   int64_t previous;
   {
      LockGuard guard(m_mutex);
      previous = m_pollState.lastAgentUptime;
      m_pollState.lastAgentUptime = uptime;
   }
   if (uptime >= previous)
      return;
   ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): agent restart detected", name, id);
   sendPollerMsg(L"Agent was restarted since last status poll\r\n");
   FileMonitoringList::removeByNode(id);
}

void Node::updateLocationFromDevice()
{
   uint64_t capabilities = getCapabilities();
   wchar_t data[256];
   if (((capabilities & NC_IS_NATIVE_AGENT) != 0) && (getMetricFromAgent(L"GPS.LocationData", data, 256) == DCE_SUCCESS))
   {
      GeoLocation location = GeoLocation::parseAgentData(data);
      if (location.isValid())
      {
         ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): location set to %ls, %ls from agent", name, id,
                         location.getLatitudeAsString(), location.getLongitudeAsString());
         setGeoLocation(location);
         return;
      }
   }
   NetworkDeviceDriver *driver = getDriver();
   std::unique_ptr<SNMP_Transport> transport = ((capabilities & NC_IS_SNMP) != 0) ? createSnmpTransport() : nullptr;
   if ((transport != nullptr) && (driver != nullptr))
   {
      NodeDeviceContext context(std::static_pointer_cast<Node>(self()), transport.get());
      GeoLocation location = driver->getGeoLocation(&context, this, nullptr);
      if (location.isValid())
      {
         ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): location set to %ls, %ls from SNMP device driver", name, id,
                         location.getLatitudeAsString(), location.getLongitudeAsString());
         setGeoLocation(location);
         return;
      }
   }
   ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): unable to get system location", name, id);
}

static const wchar_t *LocalDatabaseProblem(uint32_t status)
{
   switch (status)
   {
   case 0:
      return L"normal";
   case 1:
      return L"could not open database";
   case 2:
      return L"could not update database";
   default:
      return L"unknown problem";
   }
}

// An agent metric as a number; false when it cannot be read.
bool Node::readAgentNumber(const wchar_t *metric, uint32_t *value)
{
   wchar_t text[256];
   if (getMetricFromAgent(metric, text, 256) != DCE_SUCCESS)
      return false;
   *value = static_cast<uint32_t>(ParseMetric(text));
   return true;
}

void Node::checkAgentHealth()
{
   uint32_t value;
   if (!readAgentNumber(L"Agent.LogFile.Status", &value))
      ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): unable to get agent log status", name, id);
   else if (value != 0)
      EventBuilder(SYS_AGENT_LOG_PROBLEM, id).param(L"status", value).param(L"description", L"could not open").post();

   if (!readAgentNumber(L"Agent.LocalDatabase.Status", &value))
      ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%u]): unable to get agent local database status", name, id);
   else if (value != 0)
      EventBuilder(SYS_AGENT_LOCAL_DB_PROBLEM, id).param(L"statusCode", value).param(L"description", LocalDatabaseProblem(value)).post();

   if (!readAgentNumber(L"Agent.IsUserAgentInstalled", &value))
      ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%u]): cannot get user agent information", name, id);
   else
      updateCapabilities(NC_HAS_USER_AGENT, value != 0);

   if (!readAgentNumber(L"Agent.IsRestartPending", &value))
   {
      ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%u]): unable to get agent restart pending status", name, id);
   }
   else
   {
      LockGuard guard(m_mutex);
      m_state = (value != 0) ? (m_state | NSF_AGENT_RESTART_PENDING) : (m_state & ~NSF_AGENT_RESTART_PENDING);
   }
}

void Node::checkRemoteClock()
{
   std::shared_ptr<AgentConnectionEx> connection = getAgentConnection();
   int64_t remoteTime;
   int32_t offset;
   bool syncAllowed = false;
   if ((connection == nullptr) || (connection->getRemoteSystemTime(&remoteTime, &offset, nullptr, &syncAllowed) != ERR_SUCCESS))
      return;
   wchar_t timeText[64];
   FormatTimestamp(static_cast<time_t>(remoteTime / 1000), timeText);
   ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%u]): remote system time is %ls, offset %d ms", name, id, timeText, offset);
   sendPollerMsg(L"Remote system time is %ls, offset %d ms\r\n", timeText, offset);
   if (std::abs(offset) <= MAX_CLOCK_OFFSET_MS)
      return;
   sendPollerMsg(L"\x7Fw   Time difference exceeds 5 seconds\r\n");
   if (!syncAllowed)
      return;
   sendPollerMsg(L"   Performing coarse time synchronization\r\n");
   uint32_t rcc = connection->synchronizeTime();
   if (rcc != ERR_SUCCESS)
      sendPollerMsg(L"\x7F"
                    L"e   Cannot synchronize time (%ls)\r\n",
                    AgentErrorCodeToText(rcc));
   else
      sendPollerMsg(L"\x7Fi   Time is synchronized\r\n");
}

void Node::statusPollFollowUp(uint32_t requestId)
{
   bool unreachable = (getState() & DCSF_UNREACHABLE) != 0;
   if (unreachable)
   {
      LockGuard guard(m_mutex);
      m_pollState.bootTime = 0;
      m_pollState.lastSystemUptime = 0;
      m_pollState.lastAgentUptime = 0;
   }
   else
   {
      checkSystemUptime(requestId);
      checkAgentUptime();
   }
   if (getGeoLocation().getType() == GL_MANUAL)
      ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 6, L"StatusPoll(%ls [%d]): location is set manually, automatic update skipped", name, id);
   else if (!unreachable)
      updateLocationFromDevice();
   if (unreachable || ((getCapabilities() & NC_IS_NATIVE_AGENT) == 0))
      return;
   checkAgentHealth();
   checkRemoteClock();
}

time_t Node::getBootTime() const
{
   LockGuard guard(m_mutex);
   return m_pollState.bootTime;
}
