// The persistent storage as clients list, set and delete its entries; every
// change is audited with the value it replaced.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetPersistantStorage(ClientSession &session, const OVCPMessage &request);
void HandleSetPstorageValue(ClientSession &session, const OVCPMessage &request);
void HandleDeletePstorageValue(ClientSession &session, const OVCPMessage &request);
