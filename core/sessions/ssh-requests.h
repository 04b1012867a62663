// The client's requests on the stored SSH keys, and an SSH command run on a
// node through the agent that is the node's SSH proxy, audited with the
// input fields the client asked to hide shown masked.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetSshKeys(ClientSession &session, const OVCPMessage &request);
void HandleDeleteSshKey(ClientSession &session, const OVCPMessage &request);
void HandleUpdateSshKey(ClientSession &session, const OVCPMessage &request);
void HandleGenerateSshKey(ClientSession &session, const OVCPMessage &request);
// Runs on the node's SSH proxy; with output asked for, the start answers
// the request early and the output ends with the command's result.
void HandleExecuteSshCommand(ClientSession &session, const OVCPMessage &request);
