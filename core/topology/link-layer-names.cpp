// The names of link layer protocols, STP port states and 802.1X states.
#include "ovcore-topology-link-layer.h"

static const wchar_t *const PROTOCOL_NAMES[] = {L"UNKNOWN", L"FDB", L"CDP", L"LLDP", L"NDP", L"EDP", L"STP", L"OTHER", L"MANUAL"};
static const wchar_t *const STP_STATE_NAMES[] = {L"UNKNOWN", L"DISABLED", L"BLOCKING", L"LISTENING", L"LEARNING", L"FORWARDING", L"BROKEN"};
// dot1xAuthPaeState and dot1xAuthBackendAuthState of the IEEE 802.1X PAE
// MIB, with 0 for a state not known.
static const wchar_t *const PAE_STATE_NAMES[] = {L"UNKNOWN",        L"INITIALIZE",    L"DISCONNECTED", L"CONNECTING",
                                                 L"AUTHENTICATING", L"AUTHENTICATED", L"ABORTING",     L"HELD",
                                                 L"FORCE AUTH",     L"FORCE UNAUTH",  L"RESTART"};
static const wchar_t *const BACKEND_STATE_NAMES[] = {L"UNKNOWN", L"REQUEST", L"RESPONSE",   L"SUCCESS", L"FAIL",
                                                     L"TIMEOUT", L"IDLE",    L"INITIALIZE", L"IGNORE"};

template <size_t N> static const wchar_t *NameOf(const wchar_t *const (&names)[N], int code)
{
   return (code >= 0 && static_cast<size_t>(code) < N) ? names[code] : names[0];
}

const wchar_t *GetLinkLayerProtocolName(LinkLayerProtocol protocol)
{
   return NameOf(PROTOCOL_NAMES, protocol);
}

const wchar_t *STPPortStateToText(int16_t state)
{
   return NameOf(STP_STATE_NAMES, state);
}

const wchar_t *PaeStateToText(int16_t state)
{
   return NameOf(PAE_STATE_NAMES, state);
}

const wchar_t *BackendStateToText(int16_t state)
{
   return NameOf(BACKEND_STATE_NAMES, state);
}
