// Discovery reached from a client: active discovery started by hand over a
// list of ranges, and the interactive scan of one IPv4 range that streams
// every host found back to the client before the final reply.
#pragma once

class ClientSession;
class OVCPMessage;

// Manual active discovery answers at once and runs on the client pool;
// a range scan streams CMD_NETWORK_SCAN_RESULT messages, the last one
// empty and marked end of sequence, before its final reply.
void HandleStartActiveDiscovery(ClientSession &session, const OVCPMessage &request);
void HandleScanNetworkRange(ClientSession &session, const OVCPMessage &request);
