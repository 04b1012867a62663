// A client's export of collected data: the preview of the metrics a request
// selects, the start of the export task with the checks of its period,
// tier and format, and the download of its archive or mapping file by the
// user who started it.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleExportDciData(ClientSession &session, const OVCPMessage &request);
void HandleGetDciDataExportFile(ClientSession &session, const OVCPMessage &request);
void HandleGetDciDataExportMetrics(ClientSession &session, const OVCPMessage &request);
