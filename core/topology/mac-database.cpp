// The MAC address database: the interface or access point that owns each MAC address.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-topology-macdb.h"

#include <ovmutex.h>

#include <unordered_map>
#include <utility>

static Mutex s_lock;
static std::unordered_map<MacAddress, std::shared_ptr<NetObj>> s_owners;

static void Add(const MacAddress &mac, const std::shared_ptr<NetObj> &owner)
{
   if (!mac.isValid())
      return;
   std::shared_ptr<NetObj> replaced;
   LockGuard guard(s_lock);
   replaced = std::exchange(s_owners[mac], owner);
}

static void Remove(const MacAddress &mac, const NetObj &owner)
{
   std::shared_ptr<NetObj> removed;
   LockGuard guard(s_lock);
   auto entry = s_owners.find(mac);
   if (entry != s_owners.end() && entry->second.get() == &owner)
   {
      removed = std::move(entry->second);
      s_owners.erase(entry);
   }
}

void MacDbAddInterface(const std::shared_ptr<Interface> &iface)
{
   Add(iface->getMacAddress(), iface);
}

void MacDbAddAccessPoint(const std::shared_ptr<AccessPoint> &accessPoint)
{
   Add(accessPoint->getMacAddress(), accessPoint);
}

void MacDbRemoveInterface(const Interface &iface)
{
   Remove(iface.getMacAddress(), iface);
}

void MacDbRemoveAccessPoint(const AccessPoint &accessPoint)
{
   Remove(accessPoint.getMacAddress(), accessPoint);
}

std::shared_ptr<NetObj> MacDbFind(const MacAddress &mac)
{
   LockGuard guard(s_lock);
   auto entry = s_owners.find(mac);
   return (entry != s_owners.end()) ? entry->second : nullptr;
}

std::shared_ptr<NetObj> MacDbFind(const uint8_t *mac)
{
   return MacDbFind(MacAddress(mac, 6));
}

std::vector<std::pair<MacAddress, std::shared_ptr<NetObj>>> MacDbSnapshot()
{
   LockGuard guard(s_lock);
   return std::vector<std::pair<MacAddress, std::shared_ptr<NetObj>>>(s_owners.begin(), s_owners.end());
}
