// Clients that list, read, change and delete DCI summary tables and run
// them, stored or ad hoc, over the targets below an object. The
// definitions, their access lists and the query belong to data collection.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetSummaryTables(ClientSession &session, const OVCPMessage &request);
void HandleGetSummaryTableDetails(ClientSession &session, const OVCPMessage &request);
void HandleModifySummaryTable(ClientSession &session, const OVCPMessage &request);
void HandleDeleteSummaryTable(ClientSession &session, const OVCPMessage &request);
void HandleQuerySummaryTable(ClientSession &session, const OVCPMessage &request);
void HandleQueryAdHocSummaryTable(ClientSession &session, const OVCPMessage &request);
