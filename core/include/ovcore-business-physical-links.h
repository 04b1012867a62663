// Physical links between objects' ports (patch panels, cables).
#pragma once

#include <cstdint>

// Removes every physical link that ends at the object. There are no stored
// physical links yet, so there is nothing to remove.
void DeleteObjectPhysicalLinks(uint32_t objectId);
