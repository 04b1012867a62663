// The physical links an interface about to be deleted takes with it: the
// links between objects are kept by the layer above the classes, which
// installs their removal at start-up; until then an interface has none.
//
// Thread-safety: installed on the start-up thread before any object exists
// and only read afterwards.
#pragma once

#include <cstdint>

using InterfacePhysicalLinkRemoval = void (*)(uint32_t interfaceId);

void SetInterfacePhysicalLinkRemoval(InterfacePhysicalLinkRemoval removal);
void RemovePhysicalLinksOfInterface(uint32_t interfaceId);
