#include "ovcore-business-physical-links.h"

void DeleteObjectPhysicalLinks(uint32_t)
{
}
