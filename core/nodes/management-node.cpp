#include "ovcore-nodes.h"

bool EnsureLocalManagementNode()
{
   return true;
}
