// Digests of files on disk, for comparing a file with a copy elsewhere
// (resuming transfers, checking packages). Thread-safe.
#pragma once

#include "ovtypes.h"

#define MD5_DIGEST_SIZE 16
#define SHA256_DIGEST_SIZE 32

// MD5 of the first size bytes of the file (of all of it when shorter). False
// when the file cannot be read.
bool CalculateFileMD5Hash(const wchar_t *file, uint8_t *hash, uint64_t size = UINT64_MAX);
bool CalculateFileSHA256Hash(const wchar_t *file, uint8_t *hash);
