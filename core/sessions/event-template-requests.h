// The client's requests on event templates: the list for whoever views or edits events or the
// policy, a change or a new template, the deletion of templates the system does not define itself,
// the reservation of a new event code, and the places that use a code.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetEventTemplates(ClientSession &session, const OVCPMessage &request);
void HandleModifyEventTemplate(ClientSession &session, const OVCPMessage &request);
void HandleDeleteEventTemplate(ClientSession &session, const OVCPMessage &request);
void HandleGenerateEventCode(ClientSession &session, const OVCPMessage &request);
void HandleGetEventRefences(ClientSession &session, const OVCPMessage &request);
