// The reply of the asset requests that refuse with a reason.
#pragma once

#include <ovstring.h>

#include <cstdint>

class ClientSession;
class OVCPMessage;

// CMD_REQUEST_COMPLETED with the code and, when not empty, the reason in
// VID_ERROR_TEXT.
void SendAssetResult(ClientSession &session, const OVCPMessage &request, uint32_t rcc, const String &reason);
