// Clients with the server configuration right list, create, change, rename
// and delete event forwarders and list their drivers. A forwarder's
// configuration arrives as JSON text; a text that is not JSON is refused
// rather than stored as an empty configuration. A rename is audited once
// its outcome is known, as a failure when the registry refused it.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetEventForwarders(ClientSession &session, const OVCPMessage &request);
void HandleAddEventForwarder(ClientSession &session, const OVCPMessage &request);
void HandleUpdateEventForwarder(ClientSession &session, const OVCPMessage &request);
void HandleRemoveEventForwarder(ClientSession &session, const OVCPMessage &request);
void HandleRenameEventForwarder(ClientSession &session, const OVCPMessage &request);
void HandleGetEventForwarderDrivers(ClientSession &session, const OVCPMessage &request);
