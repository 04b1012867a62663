// Feeds arbitrary configuration documents (JSON and the legacy XML) to the
// whole configuration import, validation first, on the fuzz targets'
// server core. The first byte is the flags word's low byte, its high bit
// adding the relocation of templates and the removal of empty groups. Every
// import must end, with its context, whatever it made of the document.
#include "../../comm/fuzz/fuzz-server.h"

#include <ovcore-events-import.h>
#include <ovcore-events.h>
#include <ovcore-objects.h>
#include <ovcore-sessions-config-import.h>

#include <cstdlib>
#include <string>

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool started = (StartImportServer(), true);
   (void)started;
   if (size < 1)
      return 0;
   uint32_t flags = data[0] | (((data[0] & 0x80) != 0) ? 0x300u : 0u);
   std::string content(reinterpret_cast<const char *>(data) + 1, size - 1);
   ImportContext *context = nullptr;
   ImportConfigFromContent(content.c_str(), flags, 0, &context);
   delete context;
   CollectFuzzOutput();
   return 0;
}
