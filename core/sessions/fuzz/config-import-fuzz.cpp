// Feeds arbitrary configuration documents (JSON and the legacy XML) to the
// whole configuration import, validation first, on the fuzz targets'
// server core. The first byte is the flags word's low byte, its high bit
// adding the relocation of templates and the removal of empty groups. Every
// import must end, with its context, whatever it made of the document. The
// event templates a JSON document brought are exported, that export is
// imported over them, and their export then must not change: what the
// import takes from an export, it keeps.
#include "../../comm/fuzz/fuzz-server.h"

#include <ovcore-config-tools-import-flags.h>
#include <ovcore-events-import.h>
#include <ovcore-events-templates.h>
#include <ovcore-events.h>
#include <ovcore-objects.h>
#include <ovcore-sessions-config-export.h>
#include <ovcore-sessions-config-import.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovstrlist.h>

#include <jansson.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Templates go below the built-in roots and rules into the event processing
// policy, which the fuzz server core alone does not make.
void StartImportServer()
{
   StartFuzzServer();
   InitObjects();
   if (!InitEventSubsystem())
      abort();
}

void Import(const char *content, uint32_t flags)
{
   ImportContext *context = nullptr;
   ImportConfigFromContent(content, flags, 0, &context);
   delete context;
}

// The codes of the templates the server holds under the document's event guids.
std::vector<uint32_t> ImportedEventCodes(const char *content)
{
   std::vector<uint32_t> codes;
   json_t *document = json_loads(content, 0, nullptr);
   json_t *events = json_object_get(document, "events");
   for (size_t i = 0; i < json_array_size(events); i++)
   {
      const char *guid = json_string_value(json_object_get(json_array_get(events, i), "guid"));
      std::shared_ptr<EventTemplate> event = (guid != nullptr) ? FindEventTemplate(String(guid).cstr()) : nullptr;
      if (event != nullptr)
         codes.push_back(event->getCode());
   }
   json_decref(document);
   return codes;
}

json_t *ExportEvents(const std::vector<uint32_t> &codes)
{
   OVCPMessage request;
   request.setFieldFromInt32Array(VID_EVENT_LIST, codes.size(), codes.data());
   StringList problems;
   return BuildConfigurationExport(request, {}, &problems);
}

void CheckEventsRoundTrip(const char *content)
{
   std::vector<uint32_t> codes = ImportedEventCodes(content);
   if (codes.empty())
      return;
   json_t *first = ExportEvents(codes);
   char *text = ConfigurationExportText(first);
   Import(text, IMPORT_UPDATE_EVENT_TEMPLATES);
   free(text);
   json_t *second = ExportEvents(codes);
   if (!json_equal(json_object_get(first, "events"), json_object_get(second, "events")))
      abort();
   json_decref(first);
   json_decref(second);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool started = (StartImportServer(), true);
   (void)started;
   if (size < 1)
      return 0;
   uint32_t flags = data[0] | (((data[0] & 0x80) != 0) ? 0x300u : 0u);
   std::string content(reinterpret_cast<const char *>(data) + 1, size - 1);
   Import(content.c_str(), flags);
   CheckEventsRoundTrip(content.c_str());
   CollectFuzzOutput();
   return 0;
}
