// The process-wide list of script classes, in construction order. Classes
// are static singletons constructed while libraries load, possibly on
// several threads, so the list has its own lock.
#include "class-list.h"
#include "ovsl-object.h"
#include <new>

static const int LIST_GROWTH_STEP = 64;

namespace
{
struct ClassList
{
   Mutex lock;
   OVSL_Class **classes = nullptr;
   int count = 0;
   int allocated = 0;
};
} // namespace

// Built on first use: class singletons of other files register during their
// own static construction, in no defined order relative to this file.
static ClassList &TheClassList()
{
   static ClassList list;
   return list;
}

void OVSLRegisterClass(OVSL_Class *objectClass)
{
   ClassList &list = TheClassList();
   list.lock.lock();
   if (list.count == list.allocated)
   {
      auto classes = MemReallocArray(list.classes, list.allocated + LIST_GROWTH_STEP);
      if (classes == nullptr)
      {
         list.lock.unlock();
         throw std::bad_alloc();
      }
      list.classes = classes;
      list.allocated += LIST_GROWTH_STEP;
   }
   list.classes[list.count++] = objectClass;
   list.lock.unlock();
}

int OVSLGetClassCount()
{
   ClassList &list = TheClassList();
   list.lock.lock();
   int count = list.count;
   list.lock.unlock();
   return count;
}

OVSL_Class *OVSLGetClass(int index)
{
   ClassList &list = TheClassList();
   list.lock.lock();
   OVSL_Class *objectClass = (index >= 0 && index < list.count) ? list.classes[index] : nullptr;
   list.lock.unlock();
   return objectClass;
}
