// Unpredictable bytes for keys, salts, identifiers and generated passwords.
// Thread-safe.
#pragma once

#include "ovtypes.h"

void GenerateRandomBytes(void *buffer, size_t size);
