// The client's requests on alarm categories: the list, a change or a new category, and a deletion
// that the event processing policy's rules may still forbid.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetAlarmCategories(ClientSession &session, const OVCPMessage &request);
void HandleModifyAlarmCategory(ClientSession &session, const OVCPMessage &request);
void HandleDeleteAlarmCategory(ClientSession &session, const OVCPMessage &request);
