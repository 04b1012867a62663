#include "ovcore-topology-link-layer.h"

static const wchar_t *const PROTOCOL_NAMES[] = {L"UNKNOWN", L"FDB", L"CDP", L"LLDP", L"NDP", L"EDP", L"STP", L"OTHER", L"MANUAL"};
static const wchar_t *const STP_STATE_NAMES[] = {L"UNKNOWN", L"DISABLED", L"BLOCKING", L"LISTENING", L"LEARNING", L"FORWARDING", L"BROKEN"};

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

String FindVendorByMac(const MacAddress &)
{
   return String();
}
