// Feeds arbitrary terminal bytes to the NTCB and FLEX parsers. An even first
// byte makes the rest an NTCB packet: a header that passes its checks is
// built again from its identifiers and the data after it, and the same
// header must come out whenever the data's checksum holds; the FLEX
// acknowledgement of the data must check out to a zero CRC. An odd first
// byte makes the rest a telemetry record: a 32-byte field mask, the field
// count and the fields, read as a session reads them. A record never reads
// more than it was given nor a field of another size than the table's, and
// every value it makes is an "NTCB." name with a text of at most 127
// characters.
#include "ntcb-wire.h"
#include "telemetry-record.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
void CheckPacket(const uint8_t *data, size_t size)
{
   if (size < NTCB_HEADER_SIZE)
      return;
   NtcbHeader header;
   if (ParseNtcbHeader(data, &header) != NtcbHeaderCheck::Valid)
      return;
   const uint8_t *body = data + NTCB_HEADER_SIZE;
   uint16_t length = static_cast<uint16_t>(std::min<size_t>(header.dataLength, size - NTCB_HEADER_SIZE));
   std::string built = BuildNtcbHeader(header.receiverId, header.senderId, body, length);
   bool sameLength = (length == header.dataLength);
   if (sameLength && (XorBytes(body, length) == header.dataChecksum) && (memcmp(built.data(), data, NTCB_HEADER_SIZE) != 0))
      abort();
   std::string ack = FlexAcknowledgement(std::string(reinterpret_cast<const char *>(body), length));
   if (FlexCrc8(reinterpret_cast<const uint8_t *>(ack.data()), ack.size()) != 0)
      abort();
}

void CheckRecord(const uint8_t *data, size_t size)
{
   if (size < FLEX_MASK_SIZE + 1)
      return;
   const uint8_t *mask = data;
   int fieldCount = data[FLEX_MASK_SIZE];
   const uint8_t *stream = data + FLEX_MASK_SIZE + 1;
   size_t available = size - FLEX_MASK_SIZE - 1;
   size_t consumed = 0;
   auto read = [&](uint8_t *bytes, size_t wanted)
   {
      if ((wanted == 0) || (wanted > FLEX_LARGEST_FIELD))
         abort();
      if (wanted > available - consumed)
         return false;
      memcpy(bytes, stream + consumed, wanted);
      consumed += wanted;
      return true;
   };
   TelemetryRecord record;
   int failedField = 0;
   bool complete = ReadTelemetryFields(mask, fieldCount, read, &record, &failedField, 0);
   if (consumed > available || (!complete && (failedField < 1 || failedField > fieldCount)))
      abort();
   for (const auto &[name, text] : record.values)
      if ((name.compare(0, 5, L"NTCB.") != 0) || (text.size() > 127))
         abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size == 0)
      return 0;
   if ((data[0] & 1) == 0)
      CheckPacket(data + 1, size - 1);
   else
      CheckRecord(data + 1, size - 1);
   return 0;
}
