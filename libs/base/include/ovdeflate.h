// Compression of whole files into the gzip format, for files that are kept
// or sent as they are (process dumps, exported archives). Thread-safe.
#pragma once

#include "ovtypes.h"

// Compresses the input file into outputFile, or into the input's path with
// ".gz" appended when outputFile is null. The input stays. False when the
// input cannot be read or the output cannot be written whole; no partial
// output is left behind then.
bool DeflateFile(const wchar_t *inputFile, const wchar_t *outputFile = nullptr);
