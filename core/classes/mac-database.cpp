// The MAC address database: the interfaces and access points registered
// under each hardware address, the last one registered answering lookups.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-classes-macdb.h"

#include <ovlog.h>
#include <ovmutex.h>
#include <ovsrvflags.h>

#include <algorithm>
#include <initializer_list>
#include <cstring>
#include <unordered_map>
#include <vector>

// Keeps a map from hardware address to the objects that carry it, in order of registration, with
// s_lock guarding both the map and the duplicate reporter. The interface and access point wrappers
// feed MacDbAddObject and MacDbRemoveObject, which filter the address before taking the lock
// exclusively; MacDbFind takes it shared and answers with the last object of the entry. An entry
// holds at least one object whenever the lock is free, and lookups rely on this. A duplicate is
// described under the lock but reported after it is released.
#define DEBUG_TAG L"macdb"

namespace
{
RWLock s_lock;
std::unordered_map<MacAddress, std::vector<std::shared_ptr<NetObj>>> s_entries;
MacDbDuplicateReporter s_duplicateReporter = nullptr;

// What a duplicate found under the lock leaves for the report made after it.
struct DuplicateReport
{
   // Stays 0 unless AddLocked finds a duplicate with a known parent node, and 0 keeps the reporter
   // from being called.
   uint32_t nodeId = 0;
   String interfaces;
};

bool HasPrefix(const uint8_t *bytes, std::initializer_list<uint8_t> prefix)
{
   return std::equal(prefix.begin(), prefix.end(), bytes);
}

// Virtual router addresses move between routers by design: storing them
// would report every failover as a duplicate.
bool IsVirtualRouterAddress(const uint8_t *bytes)
{
   return HasPrefix(bytes, {0x00, 0x00, 0x5E, 0x00, 0x01}) ||           // VRRP
          HasPrefix(bytes, {0x00, 0x00, 0x0C, 0x07, 0xAC}) ||           // HSRP version 1
          (HasPrefix(bytes, {0x00, 0x00, 0x0C, 0x9F}) && ((bytes[4] & 0xF0) == 0xF0)) || // HSRP version 2
          (HasPrefix(bytes, {0x00, 0x05, 0x73, 0xA0}) && ((bytes[4] & 0xF0) == 0x00));  // GLBP
}

uint32_t ParentNodeIdOf(const NetObj &object)
{
   return (object.getObjectClass() == OBJECT_INTERFACE) ? static_cast<const Interface &>(object).getParentNodeId() : 0;
}

// "node/interface" pairs of every object in the entry, the node part empty
// for an object that is not an interface.
String DescribeEntry(const std::vector<std::shared_ptr<NetObj>> &objects)
{
   StringBuffer text;
   for (const std::shared_ptr<NetObj> &object : objects)
   {
      if (!text.isEmpty())
         text.append(L", ");
      std::shared_ptr<NetObj> node = FindObjectById(ParentNodeIdOf(*object));
      if (node != nullptr)
         text.append(node->getName());
      text.append(L"/");
      text.append(object->getName());
   }
   return std::move(text);
}

bool SharesNode(const std::vector<std::shared_ptr<NetObj>> &objects, uint32_t nodeId)
{
   return std::any_of(objects.begin(), objects.end(), [nodeId](const std::shared_ptr<NetObj> &o) { return ParentNodeIdOf(*o) == nodeId; });
}

// Called under the exclusive lock; a duplicate is left in report.
void AddLocked(const MacAddress &address, const std::shared_ptr<NetObj> &object, DuplicateReport *report)
{
   // Creates the entry when the address is new; the object is then pushed before any return, so no
   // empty entry is left behind.
   std::vector<std::shared_ptr<NetObj>> &objects = s_entries[address];
   uint32_t objectId = object->getId();
   // An object registered again keeps its place, so it does not move to the end and start
   // answering lookups.
   if (std::any_of(objects.begin(), objects.end(), [objectId](const std::shared_ptr<NetObj> &o) { return o->getId() == objectId; }))
      return;
   bool wasEmpty = objects.empty();
   uint32_t nodeId = ParentNodeIdOf(*object);
   // Interfaces of one node may share an address: if node 7 has it on one interface, a second
   // interface of node 7 is stored without a report, while one of node 9 is reported with nodeId
   // 9.
   bool sameNode = (nodeId != 0) && SharesNode(objects, nodeId);
   objects.push_back(object);
   if (wasEmpty || sameNode)
      return;

   wchar_t addressText[64];
   address.toStringW(addressText, MacAddressNotation::COLON_SEPARATED);
   if (nodeId == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"MacDbAddObject: cannot get parent node ID for object \"%ls\" [%u] with MAC address %ls", object->getName(),
                      objectId, addressText);
      return;
   }
   report->nodeId = nodeId;
   report->interfaces = DescribeEntry(objects);
   ovlog_debug_tag(DEBUG_TAG, 5, L"MacDbAddObject: MAC address %ls is known on multiple interfaces (%ls)", addressText, report->interfaces.cstr());
}
} // namespace

bool MacDbIsLookupAddress(const MacAddress &address)
{
   if (address.length() != 6)
      return false;
   const uint8_t *bytes = address.value();
   static const uint8_t zero[6] = {};
   // Refuses the group bit, the lowest bit of the first byte: 0x01 and 0xFF have it set, 0x02 does
   // not.
   return (memcmp(bytes, zero, 6) != 0) && !(bytes[0] & 0x01);
}

bool MacDbIsStorableAddress(const MacAddress &address)
{
   // The lookup test must come first, as it checks the length and the prefix test reads up to five
   // bytes.
   return MacDbIsLookupAddress(address) && !IsVirtualRouterAddress(address.value());
}

void SetMacDbDuplicateReporter(MacDbDuplicateReporter reporter)
{
   s_lock.writeLock();
   s_duplicateReporter = reporter;
   s_lock.unlock();
}

void MacDbAddObject(const MacAddress &address, const std::shared_ptr<NetObj> &object)
{
   if (!MacDbIsStorableAddress(address))
      return;
   DuplicateReport report;
   s_lock.writeLock();
   AddLocked(address, object, &report);
   // Copied under the lock because SetMacDbDuplicateReporter may replace it; the old reporter can
   // therefore still be called shortly after a replacement.
   MacDbDuplicateReporter reporter = s_duplicateReporter;
   s_lock.unlock();
   // Posting under the lock would stall every lookup behind the event queue.
   if ((report.nodeId != 0) && (reporter != nullptr) && IsServerFlagSet(AF_SERVER_INITIALIZED))
      reporter(report.nodeId, address, report.interfaces.cstr());
}

void MacDbRemoveObject(const MacAddress &address, uint32_t objectId)
{
   if (!MacDbIsLookupAddress(address))
      return;
   std::shared_ptr<NetObj> removed; // released after the lock
   s_lock.writeLock();
   auto entry = s_entries.find(address);
   if (entry != s_entries.end())
   {
      std::vector<std::shared_ptr<NetObj>> &objects = entry->second;
      auto it = std::find_if(objects.begin(), objects.end(), [objectId](const std::shared_ptr<NetObj> &o) { return o->getId() == objectId; });
      if (it != objects.end())
      {
         // Moved out so that, if this was the last reference, the object is destroyed with the
         // lock already released.
         removed = std::move(*it);
         objects.erase(it);
         if (objects.empty())
            s_entries.erase(entry);
      }
   }
   s_lock.unlock();
}

void MacDbAddInterface(const std::shared_ptr<Interface> &iface)
{
   MacDbAddObject(iface->getMacAddress(), iface);
}

void MacDbAddAccessPoint(const std::shared_ptr<AccessPoint> &accessPoint)
{
   MacDbAddObject(accessPoint->getMacAddress(), accessPoint);
   // A BSSID equal to the main address is ignored by the id check in AddLocked.
   for (const MacAddress &bssid : accessPoint->getRadioBSSID())
      MacDbAddObject(bssid, accessPoint);
}

// Uses the address the interface has now, so call it before that address changes, or the old entry
// stays.
void MacDbRemoveInterface(const Interface &iface)
{
   MacDbRemoveObject(iface.getMacAddress(), iface.getId());
}

void MacDbRemoveAccessPoint(const AccessPoint &accessPoint)
{
   MacDbRemoveObject(accessPoint.getMacAddress(), accessPoint.getId());
   for (const MacAddress &bssid : accessPoint.getRadioBSSID())
      MacDbRemoveObject(bssid, accessPoint.getId());
}

std::shared_ptr<NetObj> MacDbFind(const uint8_t *mac)
{
   std::shared_ptr<NetObj> owner;
   s_lock.readLock();
   // There is no address check here: mac must point to six readable bytes, and an address that is
   // never stored is simply not found.
   auto entry = s_entries.find(MacAddress(mac, 6));
   if (entry != s_entries.end())
      owner = entry->second.back();
   s_lock.unlock();
   return owner;
}

std::shared_ptr<NetObj> MacDbFind(const MacAddress &mac)
{
   return MacDbIsLookupAddress(mac) ? MacDbFind(mac.value()) : nullptr;
}
