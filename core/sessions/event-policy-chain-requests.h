// The client's management of policy chains: create, change and delete a
// chain, and list the rules that call one. Each takes the policy right.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleCreateEppChain(ClientSession &session, const OVCPMessage &request);
void HandleModifyEppChain(ClientSession &session, const OVCPMessage &request);
void HandleDeleteEppChain(ClientSession &session, const OVCPMessage &request);
void HandleGetEppChainCallers(ClientSession &session, const OVCPMessage &request);
