// Feeds arbitrary peer bytes to the message decoder in pieces, then parses
// every message it yields as a hello and as a reply. The first input octet
// picks the framing, the piece length and a small maximum message size, so
// that oversized messages, split markers and split chunk headers are all
// reached. No message may come out larger than the maximum.
#include <ovnetconf.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size < 1)
      return 0;
   uint8_t selector = data[0];
   data++;
   size--;

   auto version = static_cast<NetconfVersion>(selector & 1);
   size_t piece = 1 + ((selector >> 1) & 15);
   uint64_t maxSize = (selector & 0x20) ? 64 : 65536;
   NETCONF_MessageDecoder decoder(version, maxSize);
   for (size_t offset = 0; offset < size; offset += piece)
      decoder.feed(data + offset, std::min(piece, size - offset));
   if (selector & 0x40)
      decoder.setVersion(static_cast<NetconfVersion>(!(selector & 1)));

   uint64_t length;
   while (char *message = decoder.readMessage(&length))
   {
      if (length > maxSize)
         abort();
      NETCONF_CapabilitySet caps;
      uint32_t sessionId;
      if (caps.parseHelloMessage(message, length, &sessionId))
      {
         caps.getProtocolVersion();
         caps.findModule(L"m");
         caps.getParameter(L"urn:ietf:params:netconf:base:1.1", L"x");
      }
      NETCONF_Response response;
      if (response.parse(message, length))
      {
         response.isSuccess();
         response.getErrorText();
      }
      free(message);
   }
   return 0;
}
