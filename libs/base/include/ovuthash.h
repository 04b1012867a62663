// uthash for the hash tables of the library and the server. A heap that
// cannot hold a table's growth throws std::bad_alloc, as new does, instead
// of ending the process (uthash's default); by then uthash has taken the new
// item out again, so the table stays whole and the caller still owns it.
#pragma once

#include <new>

#define HASH_NONFATAL_OOM 1
#define uthash_nonfatal_oom(item) throw std::bad_alloc()
#include <uthash.h>
