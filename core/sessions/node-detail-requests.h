// Details a client reads of a node or interface beside the object itself:
// the OSPF areas and neighbors, the SM-CLP property names to pick metrics
// from, and the data collection items that show an interface's traffic.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetOspfData(ClientSession &session, const OVCPMessage &request);
void HandleGetSmclpProperties(ClientSession &session, const OVCPMessage &request);
void HandleGetInterfaceTrafficDcis(ClientSession &session, const OVCPMessage &request);
