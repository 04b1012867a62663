// The identifier lists of client requests: arrays of 32-bit integers in one
// field.
#pragma once

#include <cstdint>
#include <vector>

class OVCPMessage;

// As many identifiers as the field holds; none when it is missing.
std::vector<uint32_t> ReadIdList(const OVCPMessage &request, uint32_t fieldId);
