#include "ovcore-config-tools.h"

void LoadMappingTables() {}

void LoadUserAgentNotifications() {}

void ImportConfigurationFiles(bool) {}

void ScheduleAlarmSummaryEmail() {}

void StartReportingServerConnector() {}
