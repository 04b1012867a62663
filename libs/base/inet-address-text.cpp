// IP address text: literal parsing, text and JSON forms, and name lookups
// through the system resolver.
#include "ovinetaddr.h"
#include "ovlog.h"
#include "ovunicode.h"
#include <arpa/inet.h>
#include <jansson.h>
#include <netdb.h>

// Turns text into addresses and back. The wide-character forms narrow their input and hand it to
// the char forms, which do the work; output goes the other way, from toStringA widened by
// toString. A host name is first tried as a literal and only then sent to the resolver, whose
// blocking lookup yields the first usable address. Failure is reported as INVALID, or as null by
// getHostByAddr.
#define DEBUG_TAG L"net.address"

// Longest host name the resolver accepts, plus the terminator.
#define MAX_HOST_NAME_LEN 1026

// Address texts are plain ASCII; anything else cannot be an address.
static bool NarrowAscii(const wchar_t *text, char *buffer, size_t size)
{
   size_t i = 0;
   for (; text[i] != 0; i++)
   {
      // The second test keeps one place for the terminator: a buffer of 4 takes at most 3
      // characters.
      if ((text[i] > 0x7F) || (i + 1 >= size))
         return false;
      buffer[i] = static_cast<char>(text[i]);
   }
   buffer[i] = 0;
   return true;
}

InetAddress InetAddress::parse(const char *text)
{
   if (text == nullptr)
      return INVALID;
   // inet_pton wants all four decimal parts, so short forms such as 10.1 are refused; its network
   // order result becomes the host order the class keeps.
   struct in_addr a4;
   if (inet_pton(AF_INET, text, &a4) == 1)
      return InetAddress(ntohl(a4.s_addr));
   struct in6_addr a6;
   if (inet_pton(AF_INET6, text, &a6) == 1)
      return InetAddress(a6.s6_addr);
   return INVALID;
}

InetAddress InetAddress::parse(const wchar_t *text)
{
   char narrow[MAX_IP_ADDR_TEXT_LEN];
   if ((text == nullptr) || !NarrowAscii(text, narrow, sizeof(narrow)))
      return INVALID;
   return parse(narrow);
}

char *InetAddress::toStringA(char *buffer) const
{
   // An address of no family leaves this empty text.
   buffer[0] = 0;
   if (m_family == AF_INET)
   {
      struct in_addr a4;
      a4.s_addr = htonl(m_addr.v4);
      inet_ntop(AF_INET, &a4, buffer, MAX_IP_ADDR_TEXT_LEN);
   }
   else if (m_family == AF_INET6)
   {
      inet_ntop(AF_INET6, m_addr.v6, buffer, MAX_IP_ADDR_TEXT_LEN);
   }
   return buffer;
}

wchar_t *InetAddress::toString(wchar_t *buffer) const
{
   char narrow[MAX_IP_ADDR_TEXT_LEN];
   toStringA(narrow);
   size_t i = 0;
   for (; narrow[i] != 0; i++)
      buffer[i] = static_cast<wchar_t>(narrow[i]);
   buffer[i] = 0;
   return buffer;
}

String InetAddress::toString() const
{
   wchar_t buffer[MAX_IP_ADDR_TEXT_LEN];
   return String(toString(buffer));
}

json_t *InetAddress::toJson() const
{
   char text[MAX_IP_ADDR_TEXT_LEN];
   const char *family = (m_family == AF_INET) ? "inet" : ((m_family == AF_INET6) ? "inet6" : "unspec");
   json_t *root = json_object();
   json_object_set_new(root, "family", json_string(family));
   json_object_set_new(root, "address", json_string(toStringA(text)));
   json_object_set_new(root, "prefixLength", json_integer(m_maskBits));
   return root;
}

InetAddress InetAddress::resolveHostName(const char *hostName, int family)
{
   if ((hostName == nullptr) || (*hostName == 0))
      return INVALID;
   InetAddress literal = parse(hostName);
   // A literal of the other family is refused here, without asking the resolver.
   if (literal.isValid())
      return ((family == AF_UNSPEC) || (family == literal.getFamily())) ? literal : INVALID;

   struct addrinfo hints;
   memset(&hints, 0, sizeof(hints));
   hints.ai_family = family;
   // One socket type keeps the resolver from listing the same address once for each type.
   hints.ai_socktype = SOCK_STREAM;
   struct addrinfo *result = nullptr;
   int rc = getaddrinfo(hostName, nullptr, &hints, &result);
   if (rc != 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"InetAddress::resolveHostName(%s): %s", hostName, gai_strerror(rc));
      return INVALID;
   }
   InetAddress address = INVALID;
   for (struct addrinfo *ai = result; (ai != nullptr) && !address.isValid(); ai = ai->ai_next)
      address = createFromSockaddr(ai->ai_addr);
   freeaddrinfo(result);
   return address;
}

InetAddress InetAddress::resolveHostName(const wchar_t *hostName, int family)
{
   if (hostName == nullptr)
      return INVALID;
   // A cut-off name would resolve to some other host, so refuse it instead.
   char narrow[MAX_HOST_NAME_LEN];
   // The length leaves out the terminator, so a name as long as the buffer does not fit either.
   if (wchar_utf8_len(hostName, -1) >= sizeof(narrow))
      return INVALID;
   wchar_to_utf8(hostName, -1, narrow, sizeof(narrow));
   return resolveHostName(narrow, family);
}

wchar_t *InetAddress::getHostByAddr(wchar_t *buffer, size_t size) const
{
   SockAddrBuffer sa;
   // A size of 0 would make size - 1 wrap round below.
   if ((fillSockAddr(&sa) == nullptr) || (size == 0))
      return nullptr;
   char host[NI_MAXHOST];
   socklen_t len = (m_family == AF_INET) ? sizeof(sa.sa4) : sizeof(sa.sa6);
   // With NI_NAMEREQD an address that has no name fails instead of coming back as its numeric
   // text.
   if (getnameinfo(&sa.sa, len, host, sizeof(host), nullptr, 0, NI_NAMEREQD) != 0)
      return nullptr;
   utf8_to_wchar(host, -1, buffer, size);
   buffer[size - 1] = 0;
   return buffer;
}
