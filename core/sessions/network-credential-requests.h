// The zones' network credential lists as clients read and replace them:
// SNMP communities, SNMPv3 USM credentials, agent shared secrets,
// well-known ports per protocol tag and SSH credentials. The lists hold
// secrets, so reading one zone's lists takes the right to change the zone
// or to read its credentials, and no list text is ever logged.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetNetworkCredentials(ClientSession &session, const OVCPMessage &request);
void HandleUpdateCommunityList(ClientSession &session, const OVCPMessage &request);
void HandleUpdateSharedSecretList(ClientSession &session, const OVCPMessage &request);
void HandleUpdateWellKnownPortList(ClientSession &session, const OVCPMessage &request);
void HandleUpdateUsmCredentials(ClientSession &session, const OVCPMessage &request);
void HandleUpdateSshCredentials(ClientSession &session, const OVCPMessage &request);
