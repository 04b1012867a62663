// What clients read of traffic observation: the registered cloud and traffic
// connectors, the traffic metrics an object can collect, and the active
// hosts of an observation point.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetCloudConnectorNames(ClientSession &session, const OVCPMessage &request);
void HandleGetTrafficConnectors(ClientSession &session, const OVCPMessage &request);
// The metrics the object's connectors offer: one observer's connector,
// filtered by its capabilities, or all connectors for nodes and templates.
void HandleGetTrafficMetricDefinitions(ClientSession &session, const OVCPMessage &request);
void HandleQueryTrafficData(ClientSession &session, const OVCPMessage &request);
