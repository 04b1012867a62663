// The export forms of the registries whose records are not built yet: they
// add nothing, so an export of them holds empty sections.
#include "ovcore-config-tools-export.h"


void ExportSyslogParserRules(const OVCPMessage &, uint32_t, uint32_t, json_t *) {}

void ExportWindowsEventParserRules(const OVCPMessage &, uint32_t, uint32_t, json_t *) {}

void ExportOpenTelemetryLogParserRules(const OVCPMessage &, uint32_t, uint32_t, json_t *) {}
