// Addresses with an optional prefix length, as the agent writes them in its network lists.
#include "agent-network-text.h"

#include <ovstring.h>

#include <algorithm>
#include <cwchar>

InetAddress ParsePrefixedAddress(const wchar_t *text, int defaultBitsV4, int defaultBitsV6)
{
   const wchar_t *slash = wcschr(text, L'/');
   InetAddress address = (slash != nullptr) ? InetAddress::parse(String(text, slash - text).cstr()) : InetAddress::parse(text);
   if (!address.isValid())
      return address;
   long bits = (slash != nullptr) ? wcstol(slash + 1, nullptr, 10) : ((address.getFamily() == AF_INET) ? defaultBitsV4 : defaultBitsV6);
   address.setMaskBits(static_cast<int>(std::clamp(bits, 0L, 128L)));
   return address;
}
