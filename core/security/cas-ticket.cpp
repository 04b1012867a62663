// Validation of a CAS service ticket: one HTTPS request to the CAS server over a verified TLS
// connection, and its reply read within one deadline.
#include "cas-reply.h"
#include "cas-settings.h"
#include "ovcore-security-cas.h"

#include <ovinetaddr.h>
#include <ovlog.h>
#include <ovtls-connection.h>

#include <chrono>
#include <cstring>

// Drives one ticket check from start to end. CASValidateTicket vets the ticket, has the settings
// build the request, and calls Validate, which resolves, connects, performs the TLS handshake,
// sends, reads and passes the reply to the parser. The inner functions return 0 or a CAS_ERROR_
// code, which the outermost one logs and reduces to false.
#define DEBUG_TAG L"cas"

// Applied separately to the connection, the handshake and the reading of the reply, so a whole
// validation can take longer than this.
static const uint32_t CAS_TIMEOUT_MS = 10000;
// A reply that reaches this size is refused, so the longest one accepted has 4094 bytes.
static const size_t CAS_REPLY_LIMIT = 4095;

static bool IsValidTicket(const char *ticket)
{
   static const char ALLOWED[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._~-";
   // CASBuildRequest puts the ticket into the request line unencoded, so an ampersand, blank or
   // line break must not get through. For "ST-1&x" strspn stops at 4 while strlen is 6, and the
   // ticket is refused.
   return (ticket != nullptr) && (ticket[0] != 0) && (strspn(ticket, ALLOWED) == strlen(ticket));
}

// Reads until the peer closes, an error, the size limit or the deadline.
static int ReceiveReply(TLSConnection &connection, std::string *reply)
{
   // Fixed once before the loop: after 7 seconds the next recv gets at most 3000 ms, so a server
   // that sends byte by byte cannot stretch the wait.
   auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CAS_TIMEOUT_MS);
   char buffer[CAS_REPLY_LIMIT];
   while (true)
   {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      // Must come before the cast to uint32_t below, where a negative remainder would become a
      // huge timeout.
      if (left <= 0)
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"CAS: timeout waiting for validation response");
         return CAS_ERROR_TIMEOUT;
      }
      // The reply is still below the limit here, so the requested size is at least 1 and never
      // exceeds the buffer.
      ssize_t received = connection.recv(buffer, CAS_REPLY_LIMIT - reply->size(), static_cast<uint32_t>(left));
      if (received == RECV_TIMEOUT)
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"CAS: timeout waiting for validation response");
         return CAS_ERROR_TIMEOUT;
      }
      if (received < 0)
         ovlog_debug_tag(DEBUG_TAG, 6, L"CAS: connection closed without TLS close notification or read error");
      // A close and a read error both end the reading with 0; the parser decides whether the reply
      // is complete.
      if (received <= 0)
         return 0;
      reply->append(buffer, static_cast<size_t>(received));
      if (reply->size() >= CAS_REPLY_LIMIT)
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"CAS: validation response is too large");
         return CAS_ERROR_BAD_RESPONSE;
      }
   }
}

static int Validate(const CASRequest &request, wchar_t loginName[64])
{
   InetAddress address = InetAddress::resolveHostName(request.host.c_str());
   if (!address.isValid())
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"CAS: cannot resolve host name %hs", request.host.c_str());
      return CAS_ERROR_CONNECT;
   }
   TLSConnection connection(DEBUG_TAG, CAS_TIMEOUT_MS, request.trustedCAFile.empty() ? nullptr : request.trustedCAFile.c_str());
   if (!connection.connect(address, request.port, CAS_TIMEOUT_MS))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"CAS: cannot connect to %hs:%u", request.host.c_str(), request.port);
      return CAS_ERROR_CONNECT;
   }
   if (!connection.startTLS(CAS_TIMEOUT_MS, request.host.c_str()))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"CAS: TLS handshake with %hs:%u failed (TLS error or server certificate verification failure)",
                      request.host.c_str(), request.port);
      return CAS_ERROR_TLS;
   }
   // Sent only after the handshake has succeeded, because the text carries the ticket.
   if (!connection.send(request.text.data(), request.text.size()))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"CAS: cannot send validation request");
      return CAS_ERROR_BAD_RESPONSE;
   }
   std::string reply;
   int error = ReceiveReply(connection, &reply);
   return (error != 0) ? error : ParseCASValidationReply(reply, loginName);
}

bool CASValidateTicket(const char *ticket, wchar_t *loginName)
{
   if (!IsValidTicket(ticket))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"CAS: ticket is empty or contains invalid characters");
      return false;
   }
   CASRequest request;
   if (!CASBuildRequest(ticket, &request))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"CAS: server host name or validation URL is not configured or invalid");
      return false;
   }
   // Validating into a local buffer leaves the caller's loginName untouched on failure. The parser
   // allows 63 characters and a terminator, so the caller must provide room for 64.
   wchar_t validated[64];
   int error = Validate(request, validated);
   if (error != 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"CAS: ticket validation failed, error %d", error);
      return false;
   }
   wcscpy(loginName, validated);
   return true;
}
