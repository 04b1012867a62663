// Anonymous read access to an object: the user "anonymous" is given exactly
// read access to it, and the client gets the long-lived token an
// unauthenticated viewer presents. The token is kept in a custom attribute
// of the object, so that enabling access again hands out the same one.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleEnableAnonymousObjectAccess(ClientSession &session, const OVCPMessage &request);
