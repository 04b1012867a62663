// Feeds arbitrary device bytes to both reply parsers as reply data. An
// identity's name never runs past the 255 characters a length byte allows,
// and a value never outgrows the buffer it was given, whose size the first
// input octet picks.
#include "eip-replies.h"

#include <cstdlib>
#include <cwchar>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size < 1)
      return 0;
   size_t bufferSize = data[0];
   std::vector<uint8_t> reply(data + 1, data + size);

   CIP_Identity *identity = EIP_ParseListIdentityReply(reply);
   if ((identity != nullptr) && (wcslen(identity->productName) > 255))
      abort();
   MemFree(identity);

   std::vector<uint8_t> buffer(bufferSize);
   size_t valueSize = bufferSize;
   EIP_Status status = EIP_ParseAttributeReply(reply, buffer.data(), &valueSize);
   if (status.isSuccess() && (valueSize > bufferSize))
      abort();
   return 0;
}
