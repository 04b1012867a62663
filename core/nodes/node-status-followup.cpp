// What a status poll refreshes once the node answers: uptime and restarts
// of the system and of the agent, the location, the agent's own health and
// the difference between the agent's clock and the server's.
#include "ovcore-comm-device-context.h"
#include "ovcore-comm-file-followers.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-nodes-node.h"
#include "node-status-followup-internal.h"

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

// sysUpTime is TimeTicks, hundredths of a second in 32 unsigned bits: it
// runs over to 0 after about 497 days without the device restarting.
static const int64_t TIMETICKS_WRAP_SECONDS = (int64_t(1) << 32) / 100;
// How much longer than the wall clock the uptime may seem to have run
// across a wrap: the wrap's cut hundredths and the rounding of both
// readings to seconds.
static const int64_t UPTIME_WRAP_SLACK_SECONDS = 60;

// A number in any base the text announces; a text that is none reads as 0.
static int64_t ParseMetric(const wchar_t *text)
{
   return static_cast<int64_t>(wcstoll(text, nullptr, 0));
}

bool NodeStatusFollowUp::readSystemUptime(Node &node, UptimeReading *reading)
{
   wchar_t value[256];
   if (node.getMetricFromAgent(L"System.Uptime", value, 256) == DCE_SUCCESS)
   {
      *reading = {ParseMetric(value), L"agent", false};
      return true;
   }
   // A node without SNMP would only make the poll wait out the time-out.
   if (((node.getCapabilities() & NC_IS_SNMP) != 0) &&
       (node.getMetricFromSNMP(node.getSnmpPort(), node.getSnmpVersion(), L".1.3.6.1.2.1.1.3.0", value, 256, 0, nullptr, nullptr) ==
        DCE_SUCCESS))
   {
      *reading = {static_cast<int64_t>(static_cast<uint32_t>(wcstoull(value, nullptr, 10)) / 100), L"SNMP", true};
      return true;
   }
   return false;
}

// The uptime a reading stands for, given the one before it: SNMP readings
// are counted on across the wraps of sysUpTime, so that the boot time holds
// still and a wrap is no restart. A reading below the previous one is a
// wrap only when one more wrap brings it within the time that passed.
// *restarted tells whether the uptime really went back.
static int64_t ContinuedUptime(const UptimeReading &reading, int64_t previous, int64_t elapsed, bool *restarted)
{
   *restarted = false;
   if (previous == 0)
      return reading.seconds;
   int64_t uptime = reading.seconds;
   if (reading.wraps)
      uptime += (previous / TIMETICKS_WRAP_SECONDS) * TIMETICKS_WRAP_SECONDS;
   if (uptime >= previous)
      return uptime;
   if (reading.wraps && (uptime + TIMETICKS_WRAP_SECONDS <= previous + elapsed + UPTIME_WRAP_SLACK_SECONDS))
      return uptime + TIMETICKS_WRAP_SECONDS;
   *restarted = true;
   return reading.seconds;
}

void NodeStatusFollowUp::checkSystemUptime(Node &node, uint32_t requestId)
{
   UptimeReading reading;
   int64_t previous;
   time_t previousBootTime;
   {
      LockGuard guard(node.m_mutex);
      previous = node.m_pollState.lastSystemUptime;
      previousBootTime = node.m_pollState.bootTime;
   }
   if (!readSystemUptime(node, &reading))
   {
      ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): unable to get system uptime", node.name, node.id);
      return;
   }
   time_t now = time(nullptr);
   // The previous reading was taken at its boot time plus its uptime.
   int64_t elapsed = static_cast<int64_t>(now - previousBootTime) - previous;
   bool restarted;
   int64_t uptime = ContinuedUptime(reading, previous, elapsed, &restarted);
   time_t bootTime = now - static_cast<time_t>(uptime);
   {
      LockGuard guard(node.m_mutex);
      node.m_pollState.lastSystemUptime = uptime;
      node.m_pollState.bootTime = bootTime;
   }
   ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): boot time set to %u from %ls", node.name, node.id,
                   static_cast<uint32_t>(bootTime), reading.source);
   if (!restarted)
      return;
   ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): system restart detected (previous uptime = %lld, new uptime = %lld)",
                   node.name, node.id, static_cast<long long>(previous), static_cast<long long>(uptime));
   node.sendPollerMsg(L"System was restarted since last status poll\r\n");
   if ((node.getFlags() & NF_DISABLE_CONF_POLL) != 0)
   {
      ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): interface resync after restart skipped (configuration poll disabled)",
                      node.name, node.id);
      node.sendPollerMsg(L"Interface resync skipped (configuration poll disabled)\r\n");
      return;
   }
   node.updateInterfaceConfiguration(requestId);
}

void NodeStatusFollowUp::checkAgentUptime(Node &node)
{
   if ((node.getCapabilities() & NC_IS_NATIVE_AGENT) == 0)
   {
      LockGuard guard(node.m_mutex);
      node.m_pollState.lastAgentUptime = 0;
      return;
   }
   wchar_t value[256];
   if (node.getMetricFromAgent(L"Agent.Uptime", value, 256) != DCE_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): unable to get agent uptime", node.name, node.id);
      DropFileFollowersOfNode(node.id);
      LockGuard guard(node.m_mutex);
      node.m_pollState.lastAgentUptime = 0;
      return;
   }
   int64_t uptime = ParseMetric(value);
   int64_t previous;
   {
      LockGuard guard(node.m_mutex);
      previous = node.m_pollState.lastAgentUptime;
      node.m_pollState.lastAgentUptime = uptime;
   }
   if (uptime >= previous)
      return;
   ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): agent restart detected", node.name, node.id);
   node.sendPollerMsg(L"Agent was restarted since last status poll\r\n");
   DropFileFollowersOfNode(node.id);
}

void NodeStatusFollowUp::updateLocationFromDevice(Node &node)
{
   uint64_t capabilities = node.getCapabilities();
   wchar_t data[256];
   if (((capabilities & NC_IS_NATIVE_AGENT) != 0) && (node.getMetricFromAgent(L"GPS.LocationData", data, 256) == DCE_SUCCESS))
   {
      GeoLocation location = GeoLocation::parseAgentData(data);
      if (location.isValid())
      {
         ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): location set to %ls, %ls from agent", node.name, node.id,
                         location.getLatitudeAsString(), location.getLongitudeAsString());
         node.setGeoLocation(location);
         return;
      }
   }
   NetworkDeviceDriver *driver = node.getDriver();
   std::unique_ptr<SNMP_Transport> transport = ((capabilities & NC_IS_SNMP) != 0) ? node.createSnmpTransport() : nullptr;
   if ((transport != nullptr) && (driver != nullptr))
   {
      NodeDeviceContext context(std::static_pointer_cast<Node>(node.self()), transport.get());
      GeoLocation location = driver->getGeoLocation(&context, &node, nullptr);
      if (location.isValid())
      {
         ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): location set to %ls, %ls from SNMP device driver", node.name,
                         node.id, location.getLatitudeAsString(), location.getLongitudeAsString());
         node.setGeoLocation(location);
         return;
      }
   }
   ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): unable to get system location", node.name, node.id);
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
bool NodeStatusFollowUp::readAgentNumber(Node &node, const wchar_t *metric, uint32_t *value)
{
   wchar_t text[256];
   if (node.getMetricFromAgent(metric, text, 256) != DCE_SUCCESS)
      return false;
   *value = static_cast<uint32_t>(ParseMetric(text));
   return true;
}

void NodeStatusFollowUp::checkAgentHealth(Node &node)
{
   uint32_t value;
   if (!readAgentNumber(node, L"Agent.LogFile.Status", &value))
      ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%d]): unable to get agent log status", node.name, node.id);
   else if (value != 0)
      EventBuilder(SYS_AGENT_LOG_PROBLEM, node.id).param(L"status", value).param(L"description", L"could not open").post();

   if (!readAgentNumber(node, L"Agent.LocalDatabase.Status", &value))
      ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%u]): unable to get agent local database status", node.name, node.id);
   else if (value != 0)
      EventBuilder(SYS_AGENT_LOCAL_DB_PROBLEM, node.id)
          .param(L"statusCode", value)
          .param(L"description", LocalDatabaseProblem(value))
          .post();

   if (!readAgentNumber(node, L"Agent.IsUserAgentInstalled", &value))
      ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%u]): cannot get user agent information", node.name, node.id);
   else
      node.updateCapabilities(NC_HAS_USER_AGENT, value != 0);

   if (!readAgentNumber(node, L"Agent.IsRestartPending", &value))
   {
      ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%u]): unable to get agent restart pending status", node.name, node.id);
   }
   else
   {
      LockGuard guard(node.m_mutex);
      node.m_state = (value != 0) ? (node.m_state | NSF_AGENT_RESTART_PENDING) : (node.m_state & ~NSF_AGENT_RESTART_PENDING);
   }
}

void NodeStatusFollowUp::checkRemoteClock(Node &node)
{
   std::shared_ptr<AgentConnectionEx> connection = node.getAgentConnection();
   int64_t remoteTime;
   int32_t offset;
   bool syncAllowed = false;
   if ((connection == nullptr) || (connection->getRemoteSystemTime(&remoteTime, &offset, nullptr, &syncAllowed) != ERR_SUCCESS))
      return;
   wchar_t timeText[64];
   FormatTimestamp(static_cast<time_t>(remoteTime / 1000), timeText);
   ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 5, L"StatusPoll(%ls [%u]): remote system time is %ls, offset %d ms", node.name, node.id, timeText,
                   offset);
   node.sendPollerMsg(L"Remote system time is %ls, offset %d ms\r\n", timeText, offset);
   if (std::abs(offset) <= MAX_CLOCK_OFFSET_MS)
      return;
   node.sendPollerMsg(L"\x7Fw   Time difference exceeds 5 seconds\r\n");
   if (!syncAllowed)
      return;
   node.sendPollerMsg(L"   Performing coarse time synchronization\r\n");
   uint32_t rcc = connection->synchronizeTime();
   if (rcc != ERR_SUCCESS)
      node.sendPollerMsg(L"\x7F"
                         L"e   Cannot synchronize time (%ls)\r\n",
                         AgentErrorCodeToText(rcc));
   else
      node.sendPollerMsg(L"\x7Fi   Time is synchronized\r\n");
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
      NodeStatusFollowUp::checkSystemUptime(*this, requestId);
      NodeStatusFollowUp::checkAgentUptime(*this);
   }
   if (getGeoLocation().getType() == GL_MANUAL)
      ovlog_debug_tag(DEBUG_TAG_FOLLOWUP, 6, L"StatusPoll(%ls [%d]): location is set manually, automatic update skipped", name, id);
   else if (!unreachable)
      NodeStatusFollowUp::updateLocationFromDevice(*this);
   if (unreachable || ((getCapabilities() & NC_IS_NATIVE_AGENT) == 0))
      return;
   NodeStatusFollowUp::checkAgentHealth(*this);
   NodeStatusFollowUp::checkRemoteClock(*this);
}

time_t Node::getBootTime() const
{
   LockGuard guard(m_mutex);
   return m_pollState.bootTime;
}
