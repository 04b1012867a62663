// The test agent's address range scans, as a proxy runs them for the
// server: "ICMP.ScanRange(first,last,...)" lists the addresses of the option
// "scan.icmp" inside the range (each "address" or "address rtt", separated
// by commas), "SNMP.ScanAddressRange(first,last,port,version,community)"
// those of "scan.snmp" when the community, read as an agent reads a quoted
// argument, equals the option "scan.snmp.community", and
// "TCP.ScanAddressRange(first,last,port)" those of "scan.tcp.<port>".
#include "test-agent.h"

#include <ovagent.h>
#include <ovinetaddr.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovunicode-string.h>

#include <sstream>
#include <string>

namespace
{
std::wstring ScanArgument(const std::wstring &request, int index)
{
   wchar_t buffer[1024];
   return AgentGetMetricArgW(request.c_str(), index, buffer, 1024) ? std::wstring(buffer) : std::wstring();
}

// The option's entries inside first..last; an entry may carry more after a space.
uint32_t ListAnswering(TestAgentSession &session, const std::wstring &request, const std::string &option, StringList *lines)
{
   InetAddress first = InetAddress::parse(ScanArgument(request, 1).c_str());
   InetAddress last = InetAddress::parse(ScanArgument(request, 2).c_str());
   if (!first.isValid() || !last.isValid())
      return ERR_BAD_ARGUMENTS;
   std::stringstream entries(session.config().option(option));
   std::string entry;
   while (std::getline(entries, entry, ','))
   {
      InetAddress address = InetAddress::parse(entry.substr(0, entry.find(' ')).c_str());
      if (address.isValid() && address.inRange(first, last))
         lines->add(std::wstring(entry.begin(), entry.end()).c_str());
   }
   return ERR_SUCCESS;
}

uint32_t IcmpScan(TestAgentSession &session, const std::wstring &request, StringList *lines)
{
   return ListAnswering(session, request, "scan.icmp", lines);
}

uint32_t SnmpScan(TestAgentSession &session, const std::wstring &request, StringList *lines)
{
   if (WideToUTF8(ScanArgument(request, 5).c_str()) != session.config().option("scan.snmp.community"))
      return ERR_SUCCESS;
   return ListAnswering(session, request, "scan.snmp", lines);
}

uint32_t TcpScan(TestAgentSession &session, const std::wstring &request, StringList *lines)
{
   return ListAnswering(session, request, "scan.tcp." + WideToUTF8(ScanArgument(request, 3).c_str()), lines);
}
} // namespace

static TestAgentMetricFamilyRegistration s_icmpScanFamily(L"ICMP.ScanRange(", TestAgentMetricFamily{nullptr, IcmpScan});
static TestAgentMetricFamilyRegistration s_snmpScanFamily(L"SNMP.ScanAddressRange(", TestAgentMetricFamily{nullptr, SnmpScan});
static TestAgentMetricFamilyRegistration s_tcpScanFamily(L"TCP.ScanAddressRange(", TestAgentMetricFamily{nullptr, TcpScan});
