// Feeds arbitrary datagrams to the syslog header reader (BSD and RFC 5424
// forms, with and without the header's time), then builds the record that
// clients receive. The structured data it gives must be one JSON object.
#include <ovcore-comm-syslog.h>

#include <ovcp.h>

#include <jansson.h>

#include <cstdlib>

namespace
{
void ParseOnce(const uint8_t *data, size_t size, bool keepReceiptTime)
{
   SyslogMessage message(InetAddress::parse(L"10.0.0.1"), 1000, 0, 0, reinterpret_cast<const char *>(data), size);
   if (!message.parse(keepReceiptTime))
      return;
   const char *structuredData = message.getStructuredData();
   if (structuredData != nullptr)
   {
      json_error_t error;
      json_t *json = json_loads(structuredData, 0, &error);
      if (!json_is_object(json))
         abort();
      json_decref(json);
   }
   OVCPMessage msg;
   message.fillMessage(&msg);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   ParseOnce(data, size, false);
   ParseOnce(data, size, true);
   return 0;
}
