// The beacon host poller: tells the server whether its own network connection works.
#include "ovcore-nodes-beacon.h"
#include "ovcore-objects-usable-address.h"

#include <ovcore-events-builder.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-objects.h>

#include <ovlog.h>
#include <ovping.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>
#include <ovstring.h>
#include <ovtext.h>
#include <ovthread.h>

#define DEBUG_TAG L"beacon"

std::vector<InetAddress> ResolveBeaconHosts(const wchar_t *hosts)
{
   std::vector<InetAddress> beacons;
   StringList names = String(hosts).split(L",", true);
   for (int i = 0; i < names.size(); i++)
   {
      const wchar_t *name = names.get(i);
      InetAddress address = InetAddress::resolveHostName(name);
      if (IsUsableUnicastAddress(address))
      {
         beacons.push_back(address);
         ovlog_debug_tag(DEBUG_TAG, 4, L"Beacon host %ls added", name);
      }
      else
      {
         ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Invalid beacon host name or address %ls - host will be excluded from beacon list", name);
      }
   }
   return beacons;
}

BeaconPoller::BeaconPoller(std::vector<InetAddress> beacons, uint32_t timeoutMs, uint32_t pingSize)
    : m_beacons(std::move(beacons)), m_timeoutMs(timeoutMs), m_pingSize(pingSize)
{
}

bool BeaconPoller::anyBeaconAnswers() const
{
   for (const InetAddress &beacon : m_beacons)
   {
      wchar_t text[64];
      ovlog_debug_tag(DEBUG_TAG, 7, L"Beacon poller: checking host %ls", beacon.toString(text));
      if (IcmpPing(beacon, 1, m_timeoutMs, nullptr, m_pingSize, false) == ICMP_SUCCESS)
         return true;
   }
   return false;
}

uint32_t BeaconPoller::runCycle()
{
   bool answered = anyBeaconAnswers();
   bool lost = IsServerFlagSet(AF_NO_NETWORK_CONNECTIVITY);
   if (answered != lost)
      return 0;
   uint32_t code = answered ? SYS_NETWORK_CONNECTION_RESTORED : SYS_NETWORK_CONNECTION_LOST;
   SetServerFlag(AF_NO_NETWORK_CONNECTIVITY, !answered);
   EventBuilder(code, g_dwMgmtNode).param(L"numberOfBeacons", static_cast<uint32_t>(m_beacons.size())).post();
   return code;
}

void BeaconPollerThread()
{
   ThreadSetName("BeaconPoller");
   wchar_t hosts[2000];
   ConfigReadStr(L"Beacon.Hosts", hosts, 2000, L"");
   uint32_t interval = ConfigReadULong(L"Beacon.PollingInterval", 1000);
   uint32_t timeout = ConfigReadULong(L"Beacon.Timeout", 1000);
   if (TrimW(hosts)[0] == 0)
   {
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Beacon poller will not start because beacon host list is empty");
      return;
   }
   std::vector<InetAddress> beacons = ResolveBeaconHosts(hosts);
   if (beacons.empty())
   {
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Beacon poller will not start because no valid host names was found in beacon list");
      return;
   }
   ovlog_debug_tag(DEBUG_TAG, 1, L"Beacon poller thread started");
   BeaconPoller poller(std::move(beacons), timeout, g_icmpPingSize);
   while (!IsShutdownInProgress())
   {
      poller.runCycle();
      if (SleepAndCheckForShutdownEx(interval))
         break;
   }
   ovlog_debug_tag(DEBUG_TAG, 1, L"Beacon poller thread terminated");
}

void StartBeaconPoller()
{
   ThreadCreate(BeaconPollerThread);
}
