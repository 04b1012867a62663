// The background upgrade procedures, one per version whose upgrade step
// registers it. Each gives false at its first failed statement unless -X.
#pragma once

bool CreateDataTableIndexes();
bool AddDataTablePrimaryKeys();
bool ConvertMaintenanceJournalAndCertificateLog();
bool ConvertEventSyslogTrapLogs();
bool ConvertStorageClassTables();
bool ConvertSingleDataTables();
bool UpdateZoneUINs();
bool ConvertTableDataBackground();
