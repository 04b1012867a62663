// Clients with the server configuration right list, create, change, rename
// and delete chat bots and list their drivers. The registry refuses a name
// a bot or a notification channel holds and tells the clients of every
// change itself. A rename is audited once its outcome is known, as a
// failure when the registry refused it; the other changes are audited when
// they are done.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetChatBots(ClientSession &session, const OVCPMessage &request);
void HandleCreateChatBot(ClientSession &session, const OVCPMessage &request);
void HandleUpdateChatBot(ClientSession &session, const OVCPMessage &request);
void HandleDeleteChatBot(ClientSession &session, const OVCPMessage &request);
void HandleRenameChatBot(ClientSession &session, const OVCPMessage &request);
void HandleGetChatBotDrivers(ClientSession &session, const OVCPMessage &request);
