// What each poll state stands for, in the states' storage order: its bit in
// the poll-type mask, the poller type of the registry and the interval
// setting, with the custom attribute that overrides it per object.
#pragma once

#include "ovcore-objects-pollable.h"
#include "ovcore-objects-poller-count.h"

#include <cstdint>

struct PollStateType
{
   uint32_t pollType;
   PollType pollerType;
   const wchar_t *intervalAttribute;
   const uint32_t *serverInterval;
};

extern const PollStateType g_pollStateTypes[Pollable::STATE_COUNT];

inline uint32_t PollTypeOfState(int index)
{
   return g_pollStateTypes[index].pollType;
}
