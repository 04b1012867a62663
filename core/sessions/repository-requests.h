// Clients that list, add, change and delete the configuration repositories. Tokens are stored
// encrypted under their repository's URL and decrypted for the list; adds are serialised so
// that two never take the same id.
#pragma once

class ClientSession;
class OVCPMessage;

// The configuration repositories: URLs with their tokens and comments.
void HandleGetRepositories(ClientSession &session, const OVCPMessage &request);
void HandleAddRepository(ClientSession &session, const OVCPMessage &request);
void HandleModifyRepository(ClientSession &session, const OVCPMessage &request);
void HandleDeleteRepository(ClientSession &session, const OVCPMessage &request);
