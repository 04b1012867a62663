// Finding the SNMP settings a device answers to: each port in turn, SNMPv3
// with the known users first, then the communities in SNMPv2c and SNMPv1.
// Community strings and passwords never reach the log: a community is named
// by its place in the list it came from.
#include "snmp-credentials.h"

#include <ovcore-comm-snmp.h>
#include <ovcore-datacoll-target.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrv-snmp-proxy-transport.h>
#include <ovsrvflags.h>

#define DEBUG_TAG L"snmp.discovery"

namespace
{
struct SettingsCheck
{
   uint32_t proxyNodeId;
   const InetAddress &address;
   const std::vector<uint16_t> &zonePorts;
   wchar_t addressText[64] = {};
   const SNMP_SecurityContext *originalContext;
   const StringList &testOids;
   int32_t zoneUIN;
   bool discoveryProbe;
   bool offerStoredCredentials;
   SNMP_Version minVersion;
   bool separateRequests;
   std::unique_ptr<StringList> communities; // read at its first use
};

// What one port gave: a working transport, nothing (the next port follows),
// or the end of the whole check.
enum class PortOutcome
{
   ANSWERED,
   NO_ANSWER,
   CHECK_FAILED
};

// A GET of count OIDs of the list from first on; an agent that has none of
// them (noSuchName) still answers.
bool AnswersGet(SNMP_Transport *transport, const StringList &oids, int first, int count)
{
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   for (int i = first; i < first + count; i++)
      request.bindVariable(new SNMP_Variable(oids.get(i)));
   SNMP_PDU *response;
   if (transport->doRequest(&request, &response) != SNMP_ERR_SUCCESS)
      return false;
   uint32_t status = response->getErrorCode();
   delete response;
   return status == SNMP_PDU_ERR_SUCCESS || status == SNMP_PDU_ERR_NO_SUCH_NAME;
}

bool ProbeDisabled(const SettingsCheck &check, uint64_t flag)
{
   return check.discoveryProbe && IsServerFlagSet(flag);
}

// Null with *checkFailed set when the proxy cannot be used; null alone when
// no UDP socket could be opened for this port.
std::unique_ptr<SNMP_Transport> CreateTransport(const SettingsCheck &check, uint16_t port, bool *checkFailed)
{
   if (check.proxyNodeId == 0)
   {
      auto udp = std::make_unique<SNMP_UDPTransport>();
      if (udp->createUDPTransport(check.address, port) != SNMP_ERR_SUCCESS)
         return nullptr;
      return udp;
   }
   std::shared_ptr<NetObj> proxy = FindObjectById(check.proxyNodeId, OBJECT_NODE);
   if (proxy == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"SnmpCheckCommSettings(%ls): invalid proxy node ID %u", check.addressText, check.proxyNodeId);
      *checkFailed = true;
      return nullptr;
   }
   std::shared_ptr<AgentConnection> connection = static_cast<DataCollectionTarget &>(*proxy).acquireSnmpProxyConnection();
   if (connection == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"SnmpCheckCommSettings(%ls): cannot create proxy connection", check.addressText);
      *checkFailed = true;
      return nullptr;
   }
   return std::make_unique<SNMP_ProxyTransport>(connection, check.address, port);
}

bool Answers(const SettingsCheck &check, SNMP_Transport *transport, SNMP_SecurityContext *context)
{
   transport->setSecurityContext(context);
   return SnmpTestRequest(transport, check.testOids, check.separateRequests);
}

bool TryUser(const SettingsCheck &check, SNMP_Transport *transport, const SNMP_SecurityContext &user)
{
   ovlog_debug_tag(DEBUG_TAG, 5, L"SnmpCheckV3CommSettings(%ls): trying %hs/%d:%d", check.addressText, user.getUserName(),
                   user.getAuthMethod(), user.getPrivMethod());
   return Answers(check, transport, new SNMP_SecurityContext(user));
}

bool CheckVersion3(const SettingsCheck &check, SNMP_Transport *transport)
{
   transport->setSnmpVersion(SNMP_VERSION_3);
   bool found = (check.originalContext != nullptr) && (check.originalContext->getSecurityModel() == SNMP_SECURITY_MODEL_USM) &&
                TryUser(check, transport, *check.originalContext);
   if (!found && check.offerStoredCredentials)
   {
      for (const auto &user : ReadUsmCredentials(check.zoneUIN, check.addressText))
      {
         if (IsShutdownInProgress())
            break;
         if (TryUser(check, transport, *user))
         {
            found = true;
            break;
         }
      }
   }
   ovlog_debug_tag(DEBUG_TAG, 5, found ? L"SnmpCheckV3CommSettings(%ls): success" : L"SnmpCheckV3CommSettings(%ls): failed",
                   check.addressText);
   return found;
}

bool TryCommunity(const SettingsCheck &check, SNMP_Transport *transport, const char *community, int position)
{
   ovlog_debug_tag(DEBUG_TAG, 5, L"SnmpCheckCommSettings(%ls): trying version %d community #%d", check.addressText,
                   transport->getSnmpVersion(), position);
   return Answers(check, transport, new SNMP_SecurityContext(community));
}

// One pass at the given version: the original community (#0), then, when
// they may be offered, the zone's list (#1 on) without repeating the
// original one.
bool CheckCommunities(SettingsCheck &check, SNMP_Transport *transport, SNMP_Version version)
{
   transport->setSnmpVersion(version);
   const char *original = nullptr;
   if (check.originalContext != nullptr && check.originalContext->getSecurityModel() == SNMP_SECURITY_MODEL_COMMUNITY)
   {
      original = check.originalContext->getCommunity();
      if (TryCommunity(check, transport, original, 0))
         return true;
   }
   if (!check.offerStoredCredentials)
      return false;
   if (check.communities == nullptr)
      check.communities.reset(GetSnmpCommunities(check.zoneUIN));
   for (int i = 0; i < check.communities->size() && !IsShutdownInProgress(); i++)
   {
      std::unique_ptr<char[]> community(check.communities->getUTF8String(i));
      if (original != nullptr && strcmp(community.get(), original) == 0)
         continue;
      if (TryCommunity(check, transport, community.get(), i + 1))
         return true;
   }
   return false;
}

SNMP_Version FirstCommunityVersion(const SettingsCheck &check)
{
   return (ProbeDisabled(check, AF_DISABLE_SNMP_V2_PROBE) && check.minVersion != SNMP_VERSION_2C) ? SNMP_VERSION_1 : SNMP_VERSION_2C;
}

bool VersionOneFollows(const SettingsCheck &check)
{
   return !IsShutdownInProgress() && check.minVersion != SNMP_VERSION_2C && !ProbeDisabled(check, AF_DISABLE_SNMP_V1_PROBE);
}

PortOutcome CheckPort(SettingsCheck &check, SNMP_Transport *transport, SNMP_Version *version)
{
   if (!ProbeDisabled(check, AF_DISABLE_SNMP_V3_PROBE))
   {
      if (CheckVersion3(check, transport))
      {
         *version = SNMP_VERSION_3;
         return PortOutcome::ANSWERED;
      }
      if (IsShutdownInProgress())
         return PortOutcome::CHECK_FAILED;
   }
   if (check.minVersion > SNMP_VERSION_2C)
      return PortOutcome::CHECK_FAILED;
   if (ProbeDisabled(check, AF_DISABLE_SNMP_V1_PROBE) && ProbeDisabled(check, AF_DISABLE_SNMP_V2_PROBE))
      return PortOutcome::CHECK_FAILED;

   SNMP_Version first = FirstCommunityVersion(check);
   if (CheckCommunities(check, transport, first))
   {
      *version = first;
      return PortOutcome::ANSWERED;
   }
   if (first == SNMP_VERSION_2C && VersionOneFollows(check) && CheckCommunities(check, transport, SNMP_VERSION_1))
   {
      *version = SNMP_VERSION_1;
      return PortOutcome::ANSWERED;
   }
   return PortOutcome::NO_ANSWER;
}

// originalPort first, then the zone's SNMP ports without repeating it.
std::vector<uint16_t> PortsToCheck(uint16_t originalPort, const std::vector<uint16_t> &zonePorts)
{
   std::vector<uint16_t> ports;
   if (originalPort != 0)
      ports.push_back(originalPort);
   for (uint16_t port : zonePorts)
      if (port != originalPort)
         ports.push_back(port);
   return ports;
}

SNMP_Transport *FindSettings(SettingsCheck &check, uint16_t originalPort, SNMP_Version *version)
{
   for (uint16_t port : PortsToCheck(originalPort, check.zonePorts))
   {
      if (IsShutdownInProgress())
         return nullptr;
      ovlog_debug_tag(DEBUG_TAG, 5, L"SnmpCheckCommSettings(%ls): checking port %d", check.addressText, port);
      bool checkFailed = false;
      std::unique_ptr<SNMP_Transport> transport = CreateTransport(check, port, &checkFailed);
      if (checkFailed)
         return nullptr;
      if (transport == nullptr)
         continue;
      PortOutcome outcome = CheckPort(check, transport.get(), version);
      if (outcome == PortOutcome::ANSWERED)
         return transport.release();
      if (outcome == PortOutcome::CHECK_FAILED)
         return nullptr;
   }
   return nullptr;
}
} // namespace

bool SnmpTestRequest(SNMP_Transport *transport, const StringList &testOids, bool separateRequests)
{
   if (!separateRequests)
      return AnswersGet(transport, testOids, 0, testOids.size());
   for (int i = 0; i < testOids.size(); i++)
      if (AnswersGet(transport, testOids, i, 1))
         return true;
   return false;
}

SNMP_Transport *SnmpCheckCommSettings(uint32_t proxyNodeId, const InetAddress &address, SNMP_Version *version, uint16_t originalPort,
                                      const std::vector<uint16_t> &zonePorts, const SNMP_SecurityContext *originalContext,
                                      const StringList &testOids, int32_t zoneUIN, bool discoveryProbe, bool offerStoredCredentials,
                                      SNMP_Version minVersion)
{
   SettingsCheck check{.proxyNodeId = proxyNodeId,
                       .address = address,
                       .zonePorts = zonePorts,
                       .originalContext = originalContext,
                       .testOids = testOids,
                       .zoneUIN = zoneUIN,
                       .discoveryProbe = discoveryProbe,
                       .offerStoredCredentials = offerStoredCredentials,
                       .minVersion = minVersion,
                       .separateRequests = ConfigReadBoolean(L"SNMP.Discovery.SeparateProbeRequests", false),
                       .communities = nullptr};
   address.toString(check.addressText);
   ovlog_debug_tag(DEBUG_TAG, 5, L"SnmpCheckCommSettings(%ls): starting check (proxy=%d, originalPort=%d)", check.addressText, proxyNodeId,
                   originalPort);
   SNMP_Transport *transport = FindSettings(check, originalPort, version);
   if (transport != nullptr)
      ovlog_debug_tag(DEBUG_TAG, 5, L"SnmpCheckCommSettings(%ls): success (version=%d)", check.addressText, *version);
   else
      ovlog_debug_tag(DEBUG_TAG, 5, L"SnmpCheckCommSettings(%ls): failed", check.addressText);
   return transport;
}
