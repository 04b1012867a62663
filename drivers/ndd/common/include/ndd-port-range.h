// Every port of a range that a device wrote as text ("1-4", "9..10"): the
// ends come from the device, so a range is cut at MAX_PORTS_IN_RANGE ports
// with a log line, where "1-4000000000" would add ports until memory ran out.
#pragma once

#include <cstdint>
#include <functional>

const uint32_t MAX_PORTS_IN_RANGE = 4096;

// Calls add for first, first + 1, ... up to last; nothing when last is
// below first.
void ForEachPortInRange(uint32_t first, uint32_t last, const wchar_t *tag, const std::function<void(uint32_t)> &add);
