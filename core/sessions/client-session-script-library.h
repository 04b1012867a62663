// The server's script library as clients list, read and edit it. Every
// request needs the right to manage scripts.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleSendScriptList(ClientSession &session, const OVCPMessage &request);
void HandleSendScript(ClientSession &session, const OVCPMessage &request);
void HandleUpdateScript(ClientSession &session, const OVCPMessage &request);
void HandleRenameScript(ClientSession &session, const OVCPMessage &request);
void HandleDeleteScript(ClientSession &session, const OVCPMessage &request);
