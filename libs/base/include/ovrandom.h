// Unpredictable bytes for keys, salts, identifiers and generated passwords.
// Thread-safe.
#pragma once

#include "ovtypes.h"

void GenerateRandomBytes(void *buffer, size_t size);

// Uniform over [min, max], both bounds included; bounds given the wrong way
// round are swapped rather than giving a number outside both.
int32_t GenerateRandomNumber(int32_t min, int32_t max);
