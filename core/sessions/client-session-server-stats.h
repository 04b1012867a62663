// The server's runtime statistics for a client. Each figure is read from its
// own index, pool or queue without a common lock, so together they are no
// snapshot of one moment.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleSendServerStats(ClientSession &session, const OVCPMessage &request);
