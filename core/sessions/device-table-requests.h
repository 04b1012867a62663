// What the server holds or reads about a device, for a client: a switch's
// forwarding database, a node's routing table and ARP cache, and a mobile
// device's location history.
#pragma once

class ClientSession;
class OVCPMessage;

// What the server holds or reads about a device: forwarding database,
// routing table, ARP cache and a mobile device's location history.
void HandleGetSwitchForwardingDatabase(ClientSession &session, const OVCPMessage &request);
void HandleGetRoutingTable(ClientSession &session, const OVCPMessage &request);
void HandleGetArpCache(ClientSession &session, const OVCPMessage &request);
void HandleGetLocationHistory(ClientSession &session, const OVCPMessage &request);
