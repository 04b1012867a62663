// A list of one array field, as many elements as its count field claims
// and the array holds.
#include "ovcp-counted-array.h"
#include "ovcp.h"

#include <algorithm>

std::vector<uint32_t> ReadCountedInt32Array(const OVCPMessage &msg, uint32_t countFieldId, uint32_t arrayFieldId)
{
   size_t bytes = 0;
   msg.getBinaryFieldPtr(arrayFieldId, &bytes);
   std::vector<uint32_t> values(std::min<size_t>(msg.getFieldAsUInt32(countFieldId), bytes / sizeof(uint32_t)));
   values.resize(msg.getFieldAsInt32Array(arrayFieldId, values.size(), values.data()));
   return values;
}
