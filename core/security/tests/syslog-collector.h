// rsyslogd as the audit log's outside collector, for tests of what the
// forwarded datagrams hold. A collector on this host is refused by design,
// so rsyslogd runs in a network namespace of the test's own (root is
// needed) and writes every datagram as it came, one a line. While one
// lives, the process's audit records go to it; forwarding stops with it.
#pragma once

#include "network-namespace.h"

#include <string>
#include <vector>

// Points the audit log at the server with these settings, as a change of
// the "AuditLog.External.*" variables and a restart of the audit log would.
void ForwardAuditLogTo(const std::string &server, int facility, int severity, const wchar_t *tag);
void StopForwardingAuditLog();

class SyslogCollector
{
 public:
   SyslogCollector();
   ~SyslogCollector();
   SyslogCollector(const SyslogCollector &) = delete;
   SyslogCollector &operator=(const SyslogCollector &) = delete;

   // Empty when rsyslogd runs in its namespace, else why it does not.
   std::string unavailable() const;
   // The address rsyslogd listens on, as a server setting gives it.
   std::string address() const;

   void receiveAuditLog(int facility, int severity, const wchar_t *tag) const;
   // Whether a record written now arrives within a while: rsyslogd takes
   // some time to listen after it starts.
   bool waitUntilReceiving() const;

   std::vector<std::string> lines() const;
   // The last line holding the text, waiting for one a while; empty when
   // none came.
   std::string lineWith(const std::string &text) const;

 private:
   NetworkNamespace m_namespace;
   RsyslogPeer m_rsyslog;
};
