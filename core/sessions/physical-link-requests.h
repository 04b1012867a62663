// The physical links clients list, create, change and delete; the link
// registry decides which ends the user may see and change.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetPhysicalLinks(ClientSession &session, const OVCPMessage &request);
void HandleUpdatePhysicalLink(ClientSession &session, const OVCPMessage &request);
void HandleDeletePhysicalLink(ClientSession &session, const OVCPMessage &request);
