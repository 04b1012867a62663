// The installed removal of a deleted interface's physical links.
#include "ovcore-classes-interface-links.h"

static InterfacePhysicalLinkRemoval s_removal = nullptr;

void SetInterfacePhysicalLinkRemoval(InterfacePhysicalLinkRemoval removal)
{
   s_removal = removal;
}

void RemovePhysicalLinksOfInterface(uint32_t interfaceId)
{
   if (s_removal != nullptr)
      s_removal(interfaceId);
}
