// Feeds arbitrary bytes as a Windows event's XML to the reader of its record
// id and event data, which the rules then see as attributes.
#include "../windows-event-service.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   std::string xml(reinterpret_cast<const char *>(data), size);
   uint64_t recordId = 0;
   StringMap attributes;
   ExtractEventDataFromXml(xml, &recordId, &attributes);
   return 0;
}
