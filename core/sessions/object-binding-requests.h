// The client's changes of the object tree: binding an object below another
// or removing the binding, a node added to a cluster, and a node added as a
// controller of a wireless domain.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleChangeObjectBinding(ClientSession &session, const OVCPMessage &request, bool bind);
void HandleAddClusterNode(ClientSession &session, const OVCPMessage &request);
void HandleAddWirelessDomainController(ClientSession &session, const OVCPMessage &request);
