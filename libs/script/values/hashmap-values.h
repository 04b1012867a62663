// The string map behind OVSL_HashMap: script values as map objects, released
// to the hash map's value manager when replaced or removed. Not thread-safe.
#pragma once

#include "container-release.h"
#include "ovsl-value-manager.h"
#include <ovstrmap.h>

class OVSL_ValueMap : public StringMapBase
{
   OVSL_ValueManager *m_vm;

   static void releaseValue(void *value, StringMapBase *map)
   {
      OVSLReleaseContainedValue(static_cast<OVSL_ValueMap *>(map)->m_vm, static_cast<OVSL_Value *>(value));
   }

 public:
   explicit OVSL_ValueMap(OVSL_ValueManager *vm) : StringMapBase(Ownership::True, releaseValue), m_vm(vm) {}
   // The values go while this is still a value map: the base destructor
   // would call back into a half-destroyed object.
   ~OVSL_ValueMap() override { clear(); }

   // Takes the value out without releasing it; null when absent.
   OVSL_Value *unlink(const wchar_t *key) { return static_cast<OVSL_Value *>(unlinkObject(key)); }

   Iterator<OVSL_Value> begin() const { return Iterator<OVSL_Value>(firstEntry()); }
   Iterator<OVSL_Value> end() const { return Iterator<OVSL_Value>(nullptr); }
};
