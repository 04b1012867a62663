// Audit records as syslog datagrams (the RFC 3164 form) to an outside
// collector: one datagram per record, sent on the writer's thread, with no
// reply and no retry.
#include "audit-log-internal.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-security-users.h"

#include <ovinetaddr.h>
#include <ovsocket.h>
#include <ovunicode.h>

#include <algorithm>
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

static void SendAuditRecordToSyslog(const wchar_t *text)
{
   if (!IsForwardingOn())
      return;
   char *encoded = ConfigReadBoolean(L"AuditLog.External.UseUTF8", false) ? UTF8StringFromWideString(text) : MBStringFromWideString(text);
   static const char *const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
   time_t now = time(nullptr);
   struct tm local;
   localtime_r(&now, &local);
   char datagram[MAX_AUDIT_DATAGRAM_SIZE + 1];
   int length = snprintf(datagram, sizeof(datagram), "<%d>%s %2d %02d:%02d:%02d %s %s %s", s_auditCollector.facility * 8 + s_auditCollector.severity,
                         MONTHS[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, s_auditCollector.hostName, s_auditCollector.tag,
                         encoded);
   MemFree(encoded);
   if (length < 0)
      return;
   SOCKET s = socket(s_auditCollector.address.getFamily(), SOCK_DGRAM | SOCK_CLOEXEC, 0);
   if (s == INVALID_SOCKET)
      return;
   SockAddrBuffer peer;
   struct sockaddr *peerAddress = s_auditCollector.address.fillSockAddr(&peer, s_auditCollector.port);
   sendto(s, datagram, std::min(static_cast<size_t>(length), MAX_AUDIT_DATAGRAM_SIZE), 0, peerAddress, (s_auditCollector.address.getFamily() == AF_INET) ? sizeof(peer.sa4) : sizeof(peer.sa6));
   shutdown(s, SHUT_RDWR);
   closesocket(s);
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
