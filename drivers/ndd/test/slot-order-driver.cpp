// A driver library built to the published driver interface of version 14
// without the server's header, as a vendor outside the tree builds one: a
// class with the interface's 47 operations in their slot order, each
// answering with its slot number, so that a loader test catches a server
// whose table puts any operation in another slot. lldpNameToInterfaceId
// instead fills the port record as that version lays it out: a 32-bit type
// (0 index, 1 name), then the index, or the name from the same place.
#include <ovarray.h>

#include <cstdint>
#include <cwchar>

namespace
{
#define SLOT(n) \
   virtual intptr_t slot##n() { return n; }

class SlotOrderDriver
{
 public:
   virtual ~SlotOrderDriver() = default; // slot 1, two entries: complete and deleting
   virtual const wchar_t *getName() const { return L"SLOT-ORDER"; }
   virtual const wchar_t *getVersion() const { return L"14"; }
   SLOT(4) SLOT(5) SLOT(6) SLOT(7) SLOT(8) SLOT(9) SLOT(10) SLOT(11) SLOT(12) SLOT(13) SLOT(14) SLOT(15) SLOT(16) SLOT(17)
   SLOT(18) SLOT(19) SLOT(20) SLOT(21)

   virtual bool lldpNameToInterfaceId(void *, void *, void *, const wchar_t *lldpName, void *id)
   {
      auto *type = static_cast<uint32_t *>(id);
      wchar_t *end;
      unsigned long index = wcstoul(lldpName, &end, 10);
      *type = (*end == 0) ? 0 : 1;
      if (*type == 0)
         type[1] = static_cast<uint32_t>(index);
      else
         wcscpy(reinterpret_cast<wchar_t *>(type + 1), lldpName);
      return true;
   }

   SLOT(23) SLOT(24) SLOT(25) SLOT(26) SLOT(27) SLOT(28) SLOT(29) SLOT(30)
   SLOT(31) SLOT(32) SLOT(33) SLOT(34) SLOT(35) SLOT(36) SLOT(37) SLOT(38) SLOT(39) SLOT(40) SLOT(41) SLOT(42) SLOT(43)
   SLOT(44) SLOT(45) SLOT(46) SLOT(47)
};
} // namespace

extern "C" __attribute__((visibility("default"))) const int32_t nddAPIVersion = 14;

extern "C" __attribute__((visibility("default"))) ObjectArray<SlotOrderDriver> *nddCreateInstances()
{
   auto drivers = new ObjectArray<SlotOrderDriver>(4, 4, Ownership::False);
   drivers->add(new SlotOrderDriver());
   return drivers;
}
