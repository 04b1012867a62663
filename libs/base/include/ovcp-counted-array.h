// A list that travels in one array field of 32-bit integers beside a count
// field: the count a peer claims is cut to what the array holds.
#pragma once

#include <cstdint>
#include <vector>

class OVCPMessage;

std::vector<uint32_t> ReadCountedInt32Array(const OVCPMessage &msg, uint32_t countFieldId, uint32_t arrayFieldId);
