// A client's search for data collection items below an object by a search
// text, answered with the last values of what matched.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleFindDci(ClientSession &session, const OVCPMessage &request);
