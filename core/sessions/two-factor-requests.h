// The client's management of two-factor methods and of users' bindings to
// them. Reading the method list needs no right, so its configuration texts,
// which may carry a channel's secrets, go only to holders of the right to
// manage methods. Sessions hear of method changes through the hook set here.
#pragma once

class ClientSession;
class OVCPMessage;

// Two-factor methods and users' bindings to them.
void HandleGet2FADrivers(ClientSession &session, const OVCPMessage &request);
void HandleGet2FAMethods(ClientSession &session, const OVCPMessage &request);
void HandleModify2FAMethod(ClientSession &session, const OVCPMessage &request);
void HandleRename2FAMethod(ClientSession &session, const OVCPMessage &request);
void HandleDelete2FAMethod(ClientSession &session, const OVCPMessage &request);
void HandleGetUser2FABindings(ClientSession &session, const OVCPMessage &request);
void HandleModifyUser2FABinding(ClientSession &session, const OVCPMessage &request);
void HandleDeleteUser2FABinding(ClientSession &session, const OVCPMessage &request);
