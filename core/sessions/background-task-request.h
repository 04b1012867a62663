// A client follows a background task it started (an export, a recalculation) by its id.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetBackgroundTaskState(ClientSession &session, const OVCPMessage &request);
