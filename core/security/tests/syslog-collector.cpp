// The audit log's outside collector of the tests: rsyslogd in a network
// namespace, and the settings that point the audit log at it.
#include "syslog-collector.h"

#include "wait-until.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-security-audit.h>

#include <fstream>

namespace
{
std::string Text(const InetAddress &address)
{
   // The characters are copied into the returned string before this buffer goes out of scope.
   char text[64];
   return address.toStringA(text);
}

// Each datagram goes unparsed into the file, so a test sees exactly what was sent.
std::string RawFileRules(const InetAddress &listenAddress)
{
   // The path written here has to be the file that lines() reads, the folder of m_rsyslog plus
   // "/received", so the "ovaudit-rsyslog" prefix must stay equal to the name the constructor
   // gives RsyslogPeer.
   return "module(load=\"imudp\")\ninput(type=\"imudp\" address=\"" + Text(listenAddress) +
          "\" port=\"514\")\ntemplate(name=\"raw\" type=\"string\" string=\"%rawmsg%\\n\")\n*.* action(type=\"omfile\" file=\"" +
          "/tmp/ovaudit-rsyslog-" + std::to_string(getpid()) + "/received\" template=\"raw\")\n";
}
} // namespace

void ForwardAuditLogTo(const std::string &server, int facility, int severity, const wchar_t *tag)
{
   std::wstring wideServer(server.begin(), server.end());
   ConfigWriteStr(L"AuditLog.External.Server", wideServer.c_str(), true);
   ConfigWriteInt(L"AuditLog.External.Facility", facility, true);
   ConfigWriteInt(L"AuditLog.External.Severity", severity, true);
   ConfigWriteStr(L"AuditLog.External.Tag", tag, true);
   // The audit log starts again after the last setting is written, so it takes up all four
   // together.
   InitAuditLog();
}

void StopForwardingAuditLog()
{
   ConfigWriteStr(L"AuditLog.External.Server", L"none", true);
   InitAuditLog();
}

// m_namespace is declared before m_rsyslog, so its far end is known when the rules are built, and
// it is destroyed only after rsyslogd.
SyslogCollector::SyslogCollector()
    : m_namespace("ovaudit", PeerNetwork()), m_rsyslog("ovaudit-rsyslog", "", RawFileRules(m_namespace.farEnd()), &m_namespace)
{
}

SyslogCollector::~SyslogCollector()
{
   // This body runs before the members are destroyed, so forwarding ends while the collector still
   // exists.
   StopForwardingAuditLog();
}

std::string SyslogCollector::unavailable() const
{
   if (!m_namespace.unavailable().empty())
      return m_namespace.unavailable();
   return m_rsyslog.running() ? "" : "rsyslogd cannot be started";
}

std::string SyslogCollector::address() const
{
   return Text(m_namespace.farEnd());
}

void SyslogCollector::receiveAuditLog(int facility, int severity, const wchar_t *tag) const
{
   ForwardAuditLogTo(address(), facility, severity, tag);
}

bool SyslogCollector::waitUntilReceiving() const
{
   int probe = 0;
   return WaitUntil(
       [&]
       {
          std::string marker = "probe-" + std::to_string(++probe);
          // A datagram sent before rsyslogd listens is lost, so each attempt writes a new record.
          // The arrival of any one of them is enough, and the probes stay in the file that lines()
          // returns.
          WriteAuditLog(L"SECURITY", true, 0, nullptr, 0, 0, L"%hs", marker.c_str());
          for (const std::string &line : lines())
             if (line.find("probe-") != std::string::npos)
                return true;
          return false;
       },
       20000);
}

std::vector<std::string> SyslogCollector::lines() const
{
   std::vector<std::string> result;
   std::ifstream file(m_rsyslog.folder() + "/received");
   for (std::string line; std::getline(file, line);)
      result.push_back(line);
   return result;
}

std::string SyslogCollector::lineWith(const std::string &text) const
{
   std::string found;
   WaitUntil(
       [&]
       {
          // The loop does not stop at a match, so a later line replaces an earlier one.
          for (const std::string &line : lines())
             if (line.find(text) != std::string::npos)
                found = line;
          return !found.empty();
       },
       10000);
   return found;
}
