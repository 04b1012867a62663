// An object's access list: rights (64-bit masks, ovcore-access-rights.h) per
// user or group (group identifiers have GROUP_FLAG set), and apart from them
// the rights computed from the parents, cached per user. The object decides
// what the cache holds; the list only keeps it and empties it whenever its
// own entries change.
//
// Thread-safety: both lists are guarded by the list's own mutex, which is a
// leaf: no callback or other lock is entered while it is held, except the
// user database's when group membership is asked.
#pragma once

#include <ovarray.h>
#include <ovmutex.h>

#include <cstdint>

class OVCPMessage;
typedef struct json_t json_t;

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

   // Sets or adds the user's entry (cached false) or cached rights (cached
   // true); false when it already held exactly these rights. A changed entry
   // empties the cache.
   bool addElement(uint32_t userId, uint64_t rights, bool cached);
   // Removes the user's entry and empties the cache; false when there was none.
   bool deleteElement(uint32_t userId);
   void clearCache();

   // Calls the callback for every entry (not the cache) on a copy taken
   // under the lock, so the callback may use the list.
   void enumerateElements(void (*callback)(uint32_t userId, uint64_t rights, void *context), void *context) const;

   // The user's own entry; failing that the OR of the entries of every group
   // the user belongs to, true when at least one applied; otherwise false
   // and 0.
   bool getUserRights(uint32_t userId, uint64_t *rights) const;
   bool getCachedUserRights(uint32_t userId, uint64_t *rights) const;

   // The entries as VID_ACL_SIZE and pairs of user and rights from VID_ACL_BASE.
   void fillMessage(OVCPMessage *msg) const;
   // Replaces the entries from such a message.
   void updateFromMessage(const OVCPMessage &msg);
   // A new array of {"userId", "access"}; the caller owns it.
   json_t *toJson() const;
   // Replaces the entries from such an array; elements without an integer
   // "userId" and "access" are skipped.
   void updateFromJson(json_t *array);

 private:
   void replaceElements(StructArray<AccessListElement> &&elements);

   mutable Mutex m_mutex;
   StructArray<AccessListElement> m_elements;
   StructArray<AccessListElement> m_cache;
};
