// Reading a request's identifier list whatever its length.
#include "request-id-list.h"

#include <ovcp.h>

std::vector<uint32_t> ReadIdList(const OVCPMessage &request, uint32_t fieldId)
{
   size_t bytes = 0;
   request.getBinaryFieldPtr(fieldId, &bytes);
   std::vector<uint32_t> ids(bytes / sizeof(uint32_t));
   ids.resize(request.getFieldAsInt32Array(fieldId, ids.size(), ids.data()));
   return ids;
}
