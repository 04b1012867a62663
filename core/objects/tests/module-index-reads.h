// Reads of an object index made from a library built as the server's modules
// are built: with hidden visibility, so that the inline reads of the core's
// index headers are compiled into that library.
#pragma once

#include <ovcore-objects-index.h>

#include <cstdint>

enum class ModuleIndexRead
{
   GET,
   READ_VALUE,
   FIND,
   FIND_ALL,
   FOR_EACH,
   GET_ALL
};

// How many objects the read saw: the one with that key for the look-ups,
// the matching ones for the walks (every object matches).
__attribute__((visibility("default"))) int ReadIndexInModule(ObjectIndex &index, ModuleIndexRead read, uint64_t key);
