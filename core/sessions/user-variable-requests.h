// The client's requests on user variables: its own user's, or with the user management right any
// user's, and the copy or move of variables between users.
#pragma once

class ClientSession;
class OVCPMessage;

// User variables of the own user, or of any user with the user management right.
void HandleGetUserVariable(ClientSession &session, const OVCPMessage &request);
void HandleSetUserVariable(ClientSession &session, const OVCPMessage &request);
void HandleDeleteUserVariable(ClientSession &session, const OVCPMessage &request);
void HandleEnumUserVariables(ClientSession &session, const OVCPMessage &request);
void HandleCopyUserVariable(ClientSession &session, const OVCPMessage &request);
