// The test agent as a zone proxy that scans address ranges: the lists
// "ICMP.ScanRange(first,last,,true)" (lines "address rtt"),
// "TCP.ScanAddressRange(first,last,port)" and
// "SNMP.ScanAddressRange(first,last,port,version,"community")" (lines of
// answering addresses) run the probes from the agent's own host, one
// address after the other. With the option "scan.fail.<probe>" ("ICMP",
// "TCP" or "SNMP") "yes" that list fails with ERR_INTERNAL_ERROR, as on an
// agent whose subagent is missing.
#include "test-agent.h"

#include <ovagent.h>
#include <ovping.h>
#include <ovsnmp-request.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>

#include <cwchar>
#include <string>

// Per address: the ranges the tests scan are a few addresses long.
static const uint32_t SCAN_PROBE_TIMEOUT_MS = 500;

namespace
{
std::wstring Argument(const std::wstring &name, int index)
{
   wchar_t buffer[256];
   return AgentGetMetricArgW(name.c_str(), index, buffer, 256) ? buffer : L"";
}

bool Fails(TestAgentSession &session, const char *probe)
{
   return session.config().option(std::string("scan.fail.") + probe) == "yes";
}

// Every address of the range in arguments 1 and 2; false when they are no IPv4 range.
template <typename Visit> bool ForEachAddress(const std::wstring &name, Visit visit)
{
   InetAddress first = InetAddress::parse(Argument(name, 1).c_str());
   InetAddress last = InetAddress::parse(Argument(name, 2).c_str());
   if ((first.getFamily() != AF_INET) || (last.getFamily() != AF_INET) || (last.getAddressV4() < first.getAddressV4()) ||
       (last.getAddressV4() - first.getAddressV4() > 1024))
      return false;
   for (uint64_t a = first.getAddressV4(); a <= last.getAddressV4(); a++)
      visit(InetAddress(static_cast<uint32_t>(a)));
   return true;
}

uint32_t IcmpScan(TestAgentSession &session, const std::wstring &name, StringList *lines)
{
   if (Fails(session, "ICMP"))
      return ERR_INTERNAL_ERROR;
   bool valid = ForEachAddress(name,
                               [&](const InetAddress &address)
                               {
                                  uint32_t rtt = 0;
                                  if (IcmpPing(address, 1, SCAN_PROBE_TIMEOUT_MS, &rtt, 46, false) == ICMP_SUCCESS)
                                     lines->add((std::wstring(address.toString().cstr()) + L" " + std::to_wstring(rtt)).c_str());
                               });
   return valid ? ERR_SUCCESS : ERR_BAD_ARGUMENTS;
}
TestAgentMetricFamilyRegistration s_icmpScan(L"ICMP.ScanRange(", TestAgentMetricFamily{nullptr, IcmpScan});

uint32_t TcpScan(TestAgentSession &session, const std::wstring &name, StringList *lines)
{
   if (Fails(session, "TCP"))
      return ERR_INTERNAL_ERROR;
   auto port = static_cast<uint16_t>(wcstoul(Argument(name, 3).c_str(), nullptr, 10));
   bool valid = ForEachAddress(name,
                               [&](const InetAddress &address)
                               {
                                  if (TcpPing(address, port, SCAN_PROBE_TIMEOUT_MS) == TCP_PING_SUCCESS)
                                     lines->add(address.toString().cstr());
                               });
   return valid ? ERR_SUCCESS : ERR_BAD_ARGUMENTS;
}
TestAgentMetricFamilyRegistration s_tcpScan(L"TCP.ScanAddressRange(", TestAgentMetricFamily{nullptr, TcpScan});

void AddAnswer(const InetAddress &address, uint16_t, SNMP_Version, uint32_t, void *context)
{
   static_cast<StringList *>(context)->add(address.toString().cstr());
}

// The community is read as the agent reads quoted arguments: a doubled
// quote inside stands for one.
uint32_t SnmpScan(TestAgentSession &session, const std::wstring &name, StringList *lines)
{
   if (Fails(session, "SNMP"))
      return ERR_INTERNAL_ERROR;
   InetAddress first = InetAddress::parse(Argument(name, 1).c_str());
   InetAddress last = InetAddress::parse(Argument(name, 2).c_str());
   auto port = static_cast<uint16_t>(wcstoul(Argument(name, 3).c_str(), nullptr, 10));
   auto version = static_cast<SNMP_Version>(wcstol(Argument(name, 4).c_str(), nullptr, 10));
   char community[256];
   wcstombs(community, Argument(name, 5).c_str(), sizeof(community));
   community[255] = 0;
   return (SnmpScanAddressRange(first, last, port, version, community, AddAnswer, lines) == SNMP_ERR_SUCCESS) ? ERR_SUCCESS
                                                                                                              : ERR_BAD_ARGUMENTS;
}
TestAgentMetricFamilyRegistration s_snmpScan(L"SNMP.ScanAddressRange(", TestAgentMetricFamily{nullptr, SnmpScan});
} // namespace
