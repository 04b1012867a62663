// The maintenance journal that clients read and write. A read shows the
// entries of the object and of everything below it that the user may read.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleReadMaintenanceJournal(ClientSession &session, const OVCPMessage &request);
void HandleWriteMaintenanceJournal(ClientSession &session, const OVCPMessage &request);
void HandleUpdateMaintenanceJournal(ClientSession &session, const OVCPMessage &request);
