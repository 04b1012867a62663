// The legacy XML configuration import.
#include "ovcore-events-import.h"
#include "ovcore-sessions-config-import.h"

#include <ovconfig.h>
#include <ovrcc.h>

uint32_t ImportConfig(const Config &, uint32_t, uint32_t, ImportContext **context)
{
   *context = new ImportContext();
   (*context)->log(IMPORT_LOG_ERROR, L"ImportConfig()", L"Import of configuration in XML form is not available");
   return RCC_NOT_IMPLEMENTED;
}
