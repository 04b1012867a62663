// The metric name of a Modbus item: "[unit:]kind:address[|conversion]" or
// "address[|conversion]". The server's own Modbus reads and the items sent
// to proxies read it with this one parser, so both sides agree on a name.
//
// Thread-safety: pure function.
#pragma once

#include <cstdint>

// unitId is preset with the caller's default and changed only by a name
// that gives a unit (0 to 255), which needs a kind beside it: a name with
// one colon is always "kind:address". kind points at the kind with its
// colon ("hold:" when the name has none), for the caller to compare with
// "hold:", "input:", "coil:" and "discrete:" ignoring case; conversion at
// the text after "|" (empty without one). Both point into metric or at
// constants. The address is 0 to 65535, in decimal, "0x" hexadecimal or
// octal with a leading 0; an empty address reads as 0.
bool ParseModbusMetric(const wchar_t *metric, uint16_t *unitId, const wchar_t **kind, uint32_t *address, const wchar_t **conversion);
