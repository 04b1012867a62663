// Operators' requests on the helpdesk issue of an alarm: open one, read its
// URL, unlink it. The helpdesk link and the alarm's side of the issue
// belong to the alarm manager.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleOpenHelpdeskIssue(ClientSession &session, const OVCPMessage &request);
void HandleGetHelpdeskUrl(ClientSession &session, const OVCPMessage &request);
void HandleUnlinkHelpdeskIssue(ClientSession &session, const OVCPMessage &request);
