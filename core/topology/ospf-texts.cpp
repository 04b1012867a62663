#include "ovcore-topology-ospf-texts.h"

const wchar_t *OSPFNeighborStateToText(int32_t state)
{
   static const wchar_t *const texts[] = {L"DOWN", L"ATTEMPT", L"INIT", L"2WAY", L"EXCHSTART", L"EXCHANGE", L"LOADING", L"FULL"};
   return ((state >= 1) && (state <= 8)) ? texts[state - 1] : L"UNKNOWN";
}
