// The last values of data collection items as clients show them: an
// object's last-values view and tooltips, single values on dashboards and
// maps, table cells, and the threshold summaries of containers.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetDataCollectionSummary(ClientSession &session, const OVCPMessage &request);
void HandleGetReconciliationStatus(ClientSession &session, const OVCPMessage &request);
void HandleGetLastValuesByDciId(ClientSession &session, const OVCPMessage &request);
void HandleGetTooltipLastValues(ClientSession &session, const OVCPMessage &request);
void HandleGetTableLastValue(ClientSession &session, const OVCPMessage &request);
void HandleGetLastValue(ClientSession &session, const OVCPMessage &request);
void HandleGetThresholdSummary(ClientSession &session, const OVCPMessage &request);
