// Removal of an object's physical links; there are none stored yet.
#include "ovcore-business-physical-links.h"

void DeleteObjectPhysicalLinks(uint32_t)
{
}
