// Loading of the business layer at activation: physical links, which load nothing yet.
#include "ovcore-business.h"

bool LoadPhysicalLinks()
{
   return true;
}
