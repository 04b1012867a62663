// An object's access list: rights (64-bit masks, ovcore-objects-access-rights.h) per
// user or group (group identifiers have GROUP_FLAG set), and apart from them
// the rights computed from the parents, cached per user. The object decides
// what the cache holds; the list only keeps it and empties it whenever its
// entries are replaced or one is removed.
//
// Invariant: at most one entry per user or group.
//
// Thread-safety: both lists are guarded by the list's own mutex, which is a
// leaf: no callback or other lock is entered while it is held. Group
// membership, which takes the user database's lock, is asked without it.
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
   // true), an existing one keeping its place; false when it already held
   // exactly these rights. The cache stays: it holds only users without an
   // entry of their own, and the object clears it after its own changes.
   bool addElement(uint32_t userId, uint64_t rights, bool cached);
   // Removes the user's entry and empties the cache; false when there was none.
   bool deleteElement(uint32_t userId);
   void clearCache();

   // Calls the callback for every entry (not the cache) on a copy taken
   // under the lock, so the callback may use the list.
   void enumerateElements(void (*callback)(uint32_t userId, uint64_t rights, void *context), void *context) const;

   // The user's own entry, whatever his groups hold; failing that the OR of
   // the entries of every group the user belongs to (nested groups and
   // Everyone count), true when at least one applied; otherwise false and 0.
   bool getUserRights(uint32_t userId, uint64_t *rights) const;
   bool getCachedUserRights(uint32_t userId, uint64_t *rights) const;

   // The entries in order: their count in VID_ACL_SIZE, entry i's user in
   // VID_ACL_USER_BASE + i and its rights in VID_ACL_BASE + i.
   void fillMessage(OVCPMessage *msg) const;
   // Makes the entries those of such a message: named entries keep their
   // place with the message's rights (a user named twice gets the later
   // ones), new ones follow in message order, the others go; a count of 0
   // or less empties the list. The cache is emptied.
   void updateFromMessage(const OVCPMessage &msg);
   // A new array of {"userId", "access"}; the caller owns it.
   json_t *toJson() const;
   // Replaces the entries and empties the cache from such an array, its
   // members read as requests give numbers (json_integer_or, 0 when absent
   // or of another type); a user given twice keeps his first place with the
   // later rights. Anything but an array empties the list.
   void updateFromJson(json_t *array);

 private:
   mutable Mutex m_mutex;
   StructArray<AccessListElement> m_elements;
   StructArray<AccessListElement> m_cache;
};
