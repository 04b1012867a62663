// The automatic binding part of the objects that gather other objects by
// filter script (templates, containers and the facility-type objects): each
// filter decides for one object at a time whether it belongs below its
// owner. Filter n has two bits in the flag word: bit 2n binds
// automatically, bit 2n + 1 unbinds automatically.
//
// So far the filters and flags live in memory only: nothing stores or
// loads them, and clients cannot change them yet.
//
// Thread-safety: filters and flags are read and written under a mutex of
// their own; a filter runs on a compiled program it holds a reference to.
#pragma once

#include <ovmutex.h>
#include <ovstring.h>

#include <cstdint>
#include <memory>

class DCObject;
class NetObj;
class OVSL_Program;
class OVSL_VM;

#define AUTOBIND_FILTER_COUNT 2

// Results of a filter.
#define AUTOBIND_NO_DECISION (-1)
#define AUTOBIND_UNBIND 0
#define AUTOBIND_BIND 1

class AutoBindTarget
{
 public:
   // owner: the object this part belongs to, which outlives it.
   explicit AutoBindTarget(NetObj *owner);
   virtual ~AutoBindTarget();
   AutoBindTarget(const AutoBindTarget &) = delete;
   AutoBindTarget &operator=(const AutoBindTarget &) = delete;

   uint32_t getAutoBindFlags() const;
   void setAutoBindFlags(uint32_t flags);
   bool isAutoBindEnabled(int filterIndex) const { return (getAutoBindFlags() & (1u << (filterIndex * 2))) != 0; }
   bool isAutoUnbindEnabled(int filterIndex) const { return (getAutoBindFlags() & (2u << (filterIndex * 2))) != 0; }
   // Compiles the source, reporting errors; null or empty removes the filter.
   void setAutoBindFilter(int filterIndex, const wchar_t *source);

   // AUTOBIND_BIND, AUTOBIND_UNBIND or AUTOBIND_NO_DECISION (the filter's
   // bind bit clear, no script, a VM that cannot be made, a script error or
   // a null result). The filter sees the object as "$object" (and "$node",
   // "$isCluster"), the owner as "$container" (a template also as
   // "$template") and the item, when given, as "$dci". The VM is made on
   // first use and handed back through vm for the next call; the caller
   // deletes it. context is not read yet.
   int isApplicable(OVSL_VM **vm, const std::shared_ptr<NetObj> &object, const std::shared_ptr<DCObject> &item, int filterIndex,
                    NetObj *context);

 private:
   std::shared_ptr<OVSL_Program> getFilter(int filterIndex) const;
   // Makes the VM, or prepares the one made before, for the object and item.
   bool prepareVM(OVSL_VM **vm, const std::shared_ptr<OVSL_Program> &filter, const std::shared_ptr<NetObj> &object,
                  const std::shared_ptr<DCObject> &item, int filterIndex);

   NetObj *m_owner;
   mutable Mutex m_lock;
   uint32_t m_flags = 0;
   std::shared_ptr<OVSL_Program> m_filters[AUTOBIND_FILTER_COUNT];
};

// The automatic binding part of the object, null for a class without one.
AutoBindTarget *GetObjectAsAutoBindTarget(NetObj *object);
