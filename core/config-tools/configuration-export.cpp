// The export form of the NETCONF query definitions, whose records are not
// built yet: it adds nothing, so an export of them holds an empty section.
#include "ovcore-config-tools-export.h"

void ExportNetconfQueryDefinitions(json_t *, size_t, const uint32_t *) {}
