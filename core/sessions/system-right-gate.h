// The gate of configuration requests that need one system right: without
// it the request is answered RCC_ACCESS_DENIED and the refusal audited.
#pragma once

#include <cstdint>

class ClientSession;
class OVCPMessage;

// False, after the refusal (subsystem "SYSCFG", object 0, the text of
// refusalFormat with id), when the user lacks the right.
bool HoldsSystemRightOrRefuse(ClientSession &session, const OVCPMessage &request, uint64_t right, const wchar_t *refusalFormat,
                              uint32_t id = 0);
// The same for a request whose refusal is audited under that subsystem.
bool HoldsSystemRightOrRefuseIn(ClientSession &session, const OVCPMessage &request, uint64_t right, const wchar_t *subsystem,
                                const wchar_t *refusalText);
