// Drops an interface list whose extra table walk failed; reads numbers of interface names.
#include "ndd-interfaces.h"

#include <ovlog.h>
#include <ovsnmp-codes.h>

#include <cwchar>

InterfaceList *KeepUnlessWalkFailed(InterfaceList *interfaces, uint32_t rc, const wchar_t *tag, const wchar_t *what)
{
   if (rc == SNMP_ERR_SUCCESS)
      return interfaces;
   ovlog_debug_tag(tag, 5, L"%ls (%ls)", what, SnmpGetErrorText(rc));
   delete interfaces;
   return nullptr;
}

uint32_t DecimalNumber(const String &text)
{
   return static_cast<uint32_t>(wcstoul(text.cstr(), nullptr, 10));
}
