// Clients with the server configuration right list, create, change, rename
// and delete notification channels, clear their queues and list the
// drivers. A rename is audited once its outcome is known, as a failure when
// the registry refused it.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetNotificationChannels(ClientSession &session, const OVCPMessage &request);
void HandleAddNotificationChannel(ClientSession &session, const OVCPMessage &request);
void HandleUpdateNotificationChannel(ClientSession &session, const OVCPMessage &request);
void HandleRemoveNotificationChannel(ClientSession &session, const OVCPMessage &request);
void HandleRenameNotificationChannel(ClientSession &session, const OVCPMessage &request);
void HandleClearNotificationChannelQueue(ClientSession &session, const OVCPMessage &request);
void HandleGetNotificationDrivers(ClientSession &session, const OVCPMessage &request);
