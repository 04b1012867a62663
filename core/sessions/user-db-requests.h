// The client's requests on the user database: reading users and groups, creating, changing,
// detaching from the directory and deleting them, and setting and checking passwords. Records are filled under the user
// database's read lock and sent after it, so a slow client holds up no writer.
#pragma once

class ClientSession;
class OVCPMessage;

// Users, groups and passwords; the records are sent after the user
// database's lock is released.
void HandleSendUserDB(ClientSession &session, const OVCPMessage &request);
void HandleGetSelectedUsers(ClientSession &session, const OVCPMessage &request);
void HandleCreateUser(ClientSession &session, const OVCPMessage &request);
void HandleUpdateUser(ClientSession &session, const OVCPMessage &request);
void HandleDetachLdapUser(ClientSession &session, const OVCPMessage &request);
void HandleDeleteUser(ClientSession &session, const OVCPMessage &request);
void HandleSetPassword(ClientSession &session, const OVCPMessage &request);
void HandleValidatePassword(ClientSession &session, const OVCPMessage &request);
