#include "ovcore-datacoll-queuing.h"

uint32_t GetAverageDCIQueuingTime()
{
   return 0;
}
