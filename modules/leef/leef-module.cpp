// The LEEF module's start and end: settings fixed at initialisation, the
// sender started with the server and stopped at shutdown.
#include "leef.h"

#include <ovlog.h>

bool InitLeefModule(Config *config)
{
   SetLeefSettings(ReadLeefSettings(*config));
   const LeefSettings &settings = GetLeefSettings();
   ovlog_write_tag(OVLOG_INFO, LEEF_DEBUG_TAG,
                   L"LEEF sender configuration: server=%ls:%u, vendor=\"%hs\", product=\"%hs\", event=%u, separator=0x%02X",
                   settings.serverName.c_str(), settings.port, settings.vendor.c_str(), settings.product.c_str(), settings.eventCode,
                   static_cast<unsigned char>(settings.delimiter));
   return true;
}

void ShutdownLeefModule()
{
   StopLeefSender();
   ovlog_debug_tag(LEEF_DEBUG_TAG, 2, L"LEEF module shutdown completed");
}
