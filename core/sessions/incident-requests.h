// Operators' requests on incidents: the list, one incident with its details
// or activity log, creation, title, state, assignee, alarm links and
// comments. The incident manager makes and logs the changes; access is the
// user's right on the incident's source object, and an incident whose
// object is gone is refused to everyone.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetIncidents(ClientSession &session, const OVCPMessage &request);
void HandleGetIncidentDetails(ClientSession &session, const OVCPMessage &request);
void HandleCreateIncident(ClientSession &session, const OVCPMessage &request);
void HandleUpdateIncident(ClientSession &session, const OVCPMessage &request);
void HandleChangeIncidentState(ClientSession &session, const OVCPMessage &request);
void HandleAssignIncident(ClientSession &session, const OVCPMessage &request);
void HandleLinkAlarmToIncident(ClientSession &session, const OVCPMessage &request);
void HandleUnlinkAlarmFromIncident(ClientSession &session, const OVCPMessage &request);
void HandleAddIncidentComment(ClientSession &session, const OVCPMessage &request);
void HandleGetIncidentActivity(ClientSession &session, const OVCPMessage &request);
