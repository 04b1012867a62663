#include "ovcore-events-incidents.h"

#include <ovrcc.h>

uint32_t CreateIncident(uint32_t, const wchar_t *, const wchar_t *, uint32_t, uint32_t, uint32_t *incidentId)
{
   *incidentId = 0;
   return RCC_NOT_IMPLEMENTED;
}
