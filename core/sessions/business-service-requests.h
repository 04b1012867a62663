// The checks, uptime and tickets of business services that clients read
// and change. Checks belong to services and prototypes alike; uptime and
// tickets only to services. A check that runs a script, or is pointed at an
// object, asks more than the modify right of whoever sets it.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetBusinessServiceCheckList(ClientSession &session, const OVCPMessage &request);
void HandleModifyBusinessServiceCheck(ClientSession &session, const OVCPMessage &request);
void HandleDeleteBusinessServiceCheck(ClientSession &session, const OVCPMessage &request);
void HandleGetBusinessServiceUptime(ClientSession &session, const OVCPMessage &request);
void HandleGetBusinessServiceTickets(ClientSession &session, const OVCPMessage &request);
