#include "ovcore-config-tools.h"

void LoadMappingTables() {}

void LoadUserAgentNotifications() {}

void LoadNetconfQueryDefinitions() {}

void ImportConfigurationFiles(bool) {}

void ScheduleAlarmSummaryEmail() {}

void StartReportingServerConnector() {}
