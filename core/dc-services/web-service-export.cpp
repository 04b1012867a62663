// The configuration export of web service definitions: the records of the
// listed definitions that exist, in the order of the list.
#include "ovcore-dc-services-websvc.h"

void ExportWebServiceDefinitions(json_t *array, size_t count, const uint32_t *ids)
{
   for (size_t i = 0; i < count; i++)
   {
      std::shared_ptr<WebServiceDefinition> definition = FindWebServiceDefinition(ids[i]);
      if (definition != nullptr)
         definition->createExportRecord(array);
   }
}
