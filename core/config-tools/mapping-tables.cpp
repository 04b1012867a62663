// Mapping tables by GUID and ID; until the registry loads there is no table to find.
#include "ovcore-config-tools-mapping.h"

uint32_t GetMappingTableId(const uuid &)
{
   return 0;
}

uuid GetMappingTableGuid(uint32_t)
{
   return uuid();
}
