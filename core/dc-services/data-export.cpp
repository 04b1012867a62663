// Start-up of the export of collected data; until it is built nothing is exported.
#include "ovcore-dc-services.h"

void InitDataExport() {}
