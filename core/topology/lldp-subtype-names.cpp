// The names of LLDP chassis and port ID subtypes, as the LLDP log lines show them.
#include "ovcore-topology-lldp.h"

static const wchar_t *const CHASSIS_ID_SUBTYPE_NAMES[] = {L"chassisComponent", L"interfaceAlias", L"portComponent", L"macAddress",
                                                          L"networkAddress",   L"interfaceName",  L"local"};
static const wchar_t *const PORT_ID_SUBTYPE_NAMES[] = {L"interfaceAlias", L"portComponent",  L"macAddress", L"networkAddress",
                                                       L"interfaceName",  L"agentCircuitId", L"local"};

const wchar_t *LLDPChassisIdSubtypeName(uint32_t subtype)
{
   return ((subtype >= 1) && (subtype <= 7)) ? CHASSIS_ID_SUBTYPE_NAMES[subtype - 1] : L"unknown";
}

const wchar_t *LLDPPortIdSubtypeName(uint32_t subtype)
{
   return ((subtype >= 1) && (subtype <= 7)) ? PORT_ID_SUBTYPE_NAMES[subtype - 1] : L"unknown";
}
