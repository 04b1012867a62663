// Keyed message signatures: HMAC-SHA256 of the data under the signing bytes,
// so only a holder of the same key produces or checks the same signature.
// Thread-safe.
#pragma once

#include "ovtypes.h"

#define MESSAGE_SIGNATURE_SIZE 32

// Writes MESSAGE_SIGNATURE_SIZE bytes into signature.
void SignMessage(const void *message, size_t size, const uint8_t *key, size_t keySize, uint8_t *signature);

// True when signature (MESSAGE_SIGNATURE_SIZE bytes) is the one SignMessage
// gives for message and key; the comparison takes the same time whatever
// the bytes, so a forger learns nothing from timing.
bool ValidateMessageSignature(const void *message, size_t size, const uint8_t *key, size_t keySize, const uint8_t *signature);
