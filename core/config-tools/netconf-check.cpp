/*
 * Answers false to every connection check, without reading its arguments.
 */
#include "ovcore-config-tools-netconf.h"

bool NetconfCheckConnection(uint32_t, const InetAddress &, uint16_t, const wchar_t *, const wchar_t *, uint32_t, StringList *)
{
   return false;
}
