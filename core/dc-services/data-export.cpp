#include "ovcore-dc-services.h"

void InitDataExport() {}
