// The names of OSPF interface types, interface states and neighbour states,
// as the OSPF MIB numbers them.
#include "ovcore-topology-ospf.h"

static const wchar_t *CodeText(const wchar_t *const *texts, int count, int code)
{
   return ((code >= 1) && (code <= count) && (texts[code - 1] != nullptr)) ? texts[code - 1] : L"UNKNOWN";
}

const wchar_t *OSPFInterfaceTypeToText(int type)
{
   static const wchar_t *const texts[] = {L"BROADCAST", L"NBMA", L"PT-TO-PT", nullptr, L"PT-TO-MP"};
   return CodeText(texts, 5, type);
}

const wchar_t *OSPFInterfaceStateToText(int state)
{
   static const wchar_t *const texts[] = {L"DOWN", L"LOOPBACK", L"WAITING", L"PT-TO-PT", L"DR", L"BDR", L"ODR"};
   return CodeText(texts, 7, state);
}

const wchar_t *OSPFNeighborStateToText(int state)
{
   static const wchar_t *const texts[] = {L"DOWN", L"ATTEMPT", L"INIT", L"2WAY", L"EXCHSTART", L"EXCHANGE", L"LOADING", L"FULL"};
   return CodeText(texts, 8, state);
}
