// An object's access list: rights (64-bit masks) per user or group
// (group identifiers have bit 0x40000000 set), and apart from them the rights
// computed from the parents, cached per user. The operations come with
// object access control; until then the lists stay empty.
//
// Thread-safety: both lists are guarded by the list's own mutex.
#pragma once

#include <ovarray.h>
#include <ovmutex.h>

#include <cstdint>

struct AccessListElement
{
   uint32_t userId;
   uint64_t rights;
};

class AccessList
{
 public:
   AccessList() = default;
   AccessList(const AccessList &) = delete;
   AccessList &operator=(const AccessList &) = delete;

 private:
   Mutex m_mutex;
   StructArray<AccessListElement> m_elements;
   StructArray<AccessListElement> m_cache;
};
