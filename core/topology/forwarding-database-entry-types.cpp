// The names of the entry types of a forwarding database, as BRIDGE-MIB's
// dot1dTpFdbStatus numbers them.
#include "ovcore-topology-paths.h"

const wchar_t *ForwardingDatabaseEntryTypeName(uint16_t type)
{
   switch (type)
   {
      case 1:
         return L"Other";
      case 3:
         return L"Dynamic";
      case 5:
         return L"Static";
      case 6:
         return L"Secure";
      default:
         return L"Unknown";
   }
}
