// Object queries from a client: a query script run over the objects the
// user may read, with or without computed columns and the script's output
// streamed, and the stored queries listed, changed and deleted.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleQueryObjects(ClientSession &session, const OVCPMessage &request);
void HandleQueryObjectDetails(ClientSession &session, const OVCPMessage &request);
void HandleGetObjectQueries(ClientSession &session, const OVCPMessage &request);
void HandleModifyObjectQuery(ClientSession &session, const OVCPMessage &request);
void HandleDeleteObjectQuery(ClientSession &session, const OVCPMessage &request);
