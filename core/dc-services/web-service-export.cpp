// The configuration export of web service definitions. Definitions have no
// identifiers until they are stored, so none can be selected: nothing is added.
#include "ovcore-dc-services-websvc.h"

void ExportWebServiceDefinitions(json_t *, size_t, const uint32_t *) {}
