// The objects and links a network map shows, as built for one map view.
//
// So far only the objects: nothing adds links yet, so the setting that keeps
// links of different types between the same two objects apart is only
// recorded.
//
// Thread-safety: one builder at a time.
#pragma once

#include <ovarray.h>

#include <cstdint>

class NetworkMapObjectList
{
 public:
   // Each identifier is kept once.
   void addObject(uint32_t id);
   bool isObjectExist(uint32_t id) const { return m_objects.contains(id); }
   int getObjectCount() const { return m_objects.size(); }
   const IntegerArray<uint32_t> &getObjects() const { return m_objects; }

   void setAllowDuplicateLinks(bool allow) { m_allowDuplicateLinks = allow; }
   bool isAllowDuplicateLinks() const { return m_allowDuplicateLinks; }

 private:
   IntegerArray<uint32_t> m_objects{0, 16};
   bool m_allowDuplicateLinks = false;
};
