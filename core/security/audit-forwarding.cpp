// Audit records as syslog datagrams (the RFC 3164 form) to an outside
// collector: one datagram per record, sent on the writer's thread, with no
// reply and no retry.
#include "audit-log-internal.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-security-users.h"

#include <ovinetaddr.h>
#include <ovsocket.h>
#include <ovunicode.h>

#include <cstdio>
#include <cwchar>
#include <ctime>
#include <unistd.h>

// A datagram longer than this is cut.
static const size_t MAX_AUDIT_DATAGRAM_SIZE = 1024;

// Written by StartAuditForwarding during activation, only read afterwards.
static struct
{
   InetAddress address; // not valid: forwarding is off
   uint16_t port;
   int facility;
   int severity;
   char tag[49];
   char hostName[256];
} s_auditCollector;

// Only a unicast collector elsewhere receives records: a loopback,
// broadcast, multicast or link-local target would reach this host or a
// whole segment instead.
static bool IsForwardingOn()
{
   return s_auditCollector.address.isValidUnicast();
}

namespace
{
// Opening a socket for each datagram takes the process's descriptor table
// lock, on which every writing thread would queue, so each thread keeps an
// unconnected socket of the collector's family until it ends.
class CollectorSocket
{
 public:
   ~CollectorSocket() { close(); }

   SOCKET get(int family)
   {
      if ((m_socket == INVALID_SOCKET) || (m_family != family))
      {
         close();
         m_socket = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
         m_family = family;
      }
      return m_socket;
   }

 private:
   void close()
   {
      if (m_socket != INVALID_SOCKET)
         closesocket(m_socket);
      m_socket = INVALID_SOCKET;
   }

   SOCKET m_socket = INVALID_SOCKET;
   int m_family = 0;
};

thread_local CollectorSocket t_collectorSocket;
} // namespace

// The local time as the header gives it ("Jan  5 09:03:07"). It changes
// once a second, and localtime_r takes the time zone lock, on which every
// writing thread would queue, so each thread keeps the last one.
static const char *TimeHeader(time_t now)
{
   static const char *const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
   thread_local time_t second = -1;
   thread_local char header[32];
   if (now != second)
   {
      struct tm local;
      localtime_r(&now, &local);
      snprintf(header, sizeof(header), "%s %2d %02d:%02d:%02d", MONTHS[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min,
               local.tm_sec);
      second = now;
   }
   return header;
}

// The text goes as UTF-8, which on this platform is also the system's
// multibyte code page, so "AuditLog.External.UseUTF8" gives the same bytes
// either way. The datagram is cut at its limit without splitting a
// character.
static void SendAuditRecordToSyslog(const wchar_t *text)
{
   if (!IsForwardingOn())
      return;
   char datagram[MAX_AUDIT_DATAGRAM_SIZE + 1];
   int header = snprintf(datagram, sizeof(datagram), "<%d>%s %s %s ", s_auditCollector.facility * 8 + s_auditCollector.severity,
                         TimeHeader(time(nullptr)), s_auditCollector.hostName, s_auditCollector.tag);
   if ((header < 0) || (static_cast<size_t>(header) >= sizeof(datagram)))
      return;
   size_t length = header + wchar_to_utf8(text, -1, datagram + header, sizeof(datagram) - header);
   SOCKET s = t_collectorSocket.get(s_auditCollector.address.getFamily());
   if (s == INVALID_SOCKET)
      return;
   SockAddrBuffer peer;
   struct sockaddr *peerAddress = s_auditCollector.address.fillSockAddr(&peer, s_auditCollector.port);
   sendto(s, datagram, length, 0, peerAddress,
          (s_auditCollector.address.getFamily() == AF_INET) ? sizeof(peer.sa4) : sizeof(peer.sa6));
}

void StartAuditForwarding()
{
   s_auditCollector.address = InetAddress();
   wchar_t server[256];
   ConfigReadStr(L"AuditLog.External.Server", server, 256, L"none");
   if (!wcscmp(server, L"none"))
      return;
   s_auditCollector.address = InetAddress::resolveHostName(server);
   s_auditCollector.port = static_cast<uint16_t>(ConfigReadInt(L"AuditLog.External.Port", 514));
   s_auditCollector.facility = ConfigReadInt(L"AuditLog.External.Facility", 13);
   s_auditCollector.severity = ConfigReadInt(L"AuditLog.External.Severity", 5);
   ConfigReadStrA(L"AuditLog.External.Tag", s_auditCollector.tag, sizeof(s_auditCollector.tag), "orvaned-audit");
   wchar_t hostName[256];
   if (GetLocalHostName(hostName, 256, false) == nullptr)
      hostName[0] = 0;
   char *hostNameBytes = MBStringFromWideString(hostName);
   snprintf(s_auditCollector.hostName, sizeof(s_auditCollector.hostName), "%s", hostNameBytes);
   MemFree(hostNameBytes);
   SendAuditRecordToSyslog(L"Orvane server audit subsystem started");
}

void ForwardAuditRecord(uint32_t userId, const wchar_t *workstation, const wchar_t *message)
{
   if (!IsForwardingOn())
      return;
   wchar_t userName[64];
   StringBuffer text(L"[");
   text.append(ResolveUserId(userId, userName, true));
   text.append(L'@');
   if (workstation != nullptr)
      text.append(workstation);
   text.append(L"] ");
   text.append(message);
   SendAuditRecordToSyslog(text.cstr());
}
