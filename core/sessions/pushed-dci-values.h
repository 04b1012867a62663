// Values a client pushes into items whose origin is push: every entry is
// checked first, and only a request without a bad entry hands its values
// to data collection.
#pragma once

class ClientSession;
class OVCPMessage;

void HandlePushDCIData(ClientSession &session, const OVCPMessage &request);
