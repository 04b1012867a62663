// Access to the predefined graphs, of which none is stored yet.
#include "ovcore-config-tools-graphs.h"

#include <ovrcc.h>

uint32_t CheckGraphAccess(uint32_t, uint32_t, uint32_t)
{
   return RCC_INVALID_GRAPH_ID;
}
