// Address range probe for SNMP agents: every probe leaves one socket before
// any answer is awaited, so a range costs one time-out, not one per address.
#include "ovsnmp-request.h"
#include "ovsnmp-ber.h"
#include <ovtime.h>
#include <poll.h>
#include <unordered_map>

namespace
{
const uint32_t s_sysObjectId[] = {1, 3, 6, 1, 2, 1, 1, 2, 0};
// A longer range is probed only up to this many addresses from its start, and the scan still
// returns SNMP_ERR_SUCCESS.
const uint32_t MAX_SCAN_ADDRESSES = 65536;

// A probe that was sent and has no answer yet, kept under its request id. sentAt is in
// milliseconds and gives the response time for the callback.
struct PendingProbe
{
   InetAddress address;
   int64_t sentAt;
};

InetAddress NextAddress(const InetAddress &address)
{
   if (address.getFamily() == AF_INET)
      return InetAddress(address.getAddressV4() + 1);
   uint8_t bytes[16];
   memcpy(bytes, address.getAddressV6(), 16);
   // Adds one with carry from the last byte: a byte that wraps from 0xFF to 0 passes the carry on,
   // and the first that does not wrap ends the loop. An address ending in 00ff becomes one ending
   // in 0100.
   for (int i = 15; i >= 0 && ++bytes[i] == 0; i--)
      ;
   return InetAddress(bytes);
}

bool EncodeProbe(SNMP_Version version, const char *community, uint32_t requestId, SNMP_BerWriter &writer)
{
   SNMP_PDU probe(SNMP_GET_REQUEST, requestId, version);
   if (version == SNMP_VERSION_3)
   {
      // Engine discovery: any v3 agent answers it with a REPORT, no user needed.
      SNMP_SecurityContext context;
      context.setSecurityModel(SNMP_SECURITY_MODEL_USM);
      context.setUserName("");
      // The same number serves as message id, because CollectAnswers looks up v3 answers by that
      // field.
      probe.setMessageId(requestId);
      probe.setFlags(SNMP_REPORTABLE_FLAG);
      return probe.encode(writer, &context);
   }
   probe.bindVariable(new SNMP_Variable(s_sysObjectId, countof(s_sysObjectId)));
   SNMP_SecurityContext context((community != nullptr) ? community : "");
   return probe.encode(writer, &context);
}

// Reads answers until the time is up; each answered probe is reported once.
void CollectAnswers(SOCKET s, uint16_t port, SNMP_Version version, std::unordered_map<uint32_t, PendingProbe> &pending, int64_t deadline,
                    SnmpScanCallback callback, void *context)
{
   // One buffer per thread keeps a full-size message off the stack and lets scans run in parallel
   // threads.
   static thread_local BYTE buffer[SNMP_MAX_MESSAGE_SIZE];
   while (!pending.empty())
   {
      int64_t remaining = deadline - GetCurrentTimeMs();
      if (remaining <= 0)
         return;
      struct pollfd pfd = {s, POLLIN, 0};
      // A time-out or an interrupted wait just loops; the remaining time is computed anew and ends
      // the wait at the deadline.
      if (poll(&pfd, 1, static_cast<int>(remaining)) <= 0)
         continue;
      // Readiness from poll does not guarantee a datagram, and a blocking read could outlast the
      // deadline.
      ssize_t received = recv(s, buffer, sizeof(buffer), MSG_DONTWAIT);
      if (received <= 0)
         continue;
      SNMP_PDU answer;
      if (!answer.parse(buffer, static_cast<size_t>(received), nullptr, false))
         continue;
      uint32_t id = (version == SNMP_VERSION_3) ? answer.getMessageId() : answer.getRequestId();
      auto it = pending.find(id);
      if (it == pending.end())
         continue;
      callback(it->second.address, port, version, static_cast<uint32_t>(GetCurrentTimeMs() - it->second.sentAt), context);
      // Erased after the callback, which uses the entry; a duplicate answer then finds no match
      // and is ignored.
      pending.erase(it);
   }
}
} // namespace

uint32_t SnmpScanAddressRange(const InetAddress &from, const InetAddress &to, uint16_t port, SNMP_Version version, const char *community,
                              SnmpScanCallback callback, void *context)
{
   if (callback == nullptr || !from.isValid() || from.getFamily() != to.getFamily() || to < from)
      return SNMP_ERR_PARAM;
   SOCKET s = socket(from.getFamily(), SOCK_DGRAM | SOCK_CLOEXEC, 0);
   if (s == INVALID_SOCKET)
      return SNMP_ERR_SOCKET;

   std::unordered_map<uint32_t, PendingProbe> pending;
   SNMP_BerWriter writer;
   InetAddress address = from;
   for (uint32_t count = 0; count < MAX_SCAN_ADDRESSES; count++)
   {
      uint32_t requestId = SnmpNewRequestId();
      SockAddrBuffer sa;
      struct sockaddr *peer = address.fillSockAddr(&sa, port);
      socklen_t length = (address.getFamily() == AF_INET) ? sizeof(sa.sa4) : sizeof(sa.sa6);
      // A probe that could not be encoded or sent in full is not entered as pending, so nothing
      // waits for it and the scan goes on.
      if (peer != nullptr && EncodeProbe(version, community, requestId, writer) &&
          sendto(s, writer.data(), writer.size(), 0, peer, length) == static_cast<ssize_t>(writer.size()))
         pending[requestId] = PendingProbe{address, GetCurrentTimeMs()};
      // Tested after sending, so the last address is included, and before the increment, so a
      // range ending at the highest address does not wrap.
      if (address == to)
         break;
      address = NextAddress(address);
   }
   // The time-out starts after the last probe has gone out, so even the last address gets all of
   // it.
   CollectAnswers(s, port, version, pending, GetCurrentTimeMs() + SnmpGetDefaultTimeout(), callback, context);
   closesocket(s);
   return SNMP_ERR_SUCCESS;
}
