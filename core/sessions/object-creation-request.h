// A client's new object: the request checked in the order a client learns
// of the first failure (objects, rights on the parent and on the objects
// it names, classes, asset links, zone and the right to read it, asset
// attributes, the modules' veto), the object of the requested class built,
// linked below its parent, linked to assets, stored in the database before
// the answer, audited and shown to clients.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleCreateObject(ClientSession &session, const OVCPMessage &request);
