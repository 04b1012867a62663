// A notification a client sends through one of the server's channels.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleSendNotification(ClientSession &session, const OVCPMessage &request);
