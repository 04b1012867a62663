// The registry of event forwarder drivers, filled at start-up: a driver by name, an instance
// made from a forwarder's configuration, and the list of names for clients.
#include "event-forwarder.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovlog.h>

#include <map>
#include <string>

namespace
{
// Filled during start-up only, so it needs no lock.
std::map<std::wstring, EventForwarderDriverFactory> s_drivers;
} // namespace

// Names are cut to EF_NAME_LENGTH characters before they become keys. Registering a name a second
// time replaces the earlier factory.
void RegisterEventForwarderDriver(const wchar_t *name, EventForwarderDriverFactory factory)
{
   String cutName = String(name).left(EF_NAME_LENGTH);
   s_drivers[cutName.cstr()] = std::move(factory);
   ovlog_debug_tag(EF_DEBUG_TAG, 4, L"Event forwarder driver \"%ls\" registered", cutName.cstr());
}

// The error text must be a valid pointer, since it is written on each path: a reason on failure,
// empty on success. The new driver is returned as a plain pointer, for the caller to own.
EventForwarderDriver *CreateEventForwarderDriver(const wchar_t *driverName, json_t *configuration, const wchar_t *forwarderName,
                                                 String *error)
{
   auto it = s_drivers.find(driverName);
   if (it == s_drivers.end())
   {
      ovlog_write_tag(OVLOG_ERROR, EF_DEBUG_TAG, L"Cannot find event forwarder driver %ls", driverName);
      *error = String(L"Cannot find driver ") + driverName;
      return nullptr;
   }
   // A factory reports failure, such as a configuration it cannot use, by returning null.
   EventForwarderDriver *driver = it->second(configuration);
   if (driver == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, EF_DEBUG_TAG, L"Unable to create instance of event forwarder driver %ls for forwarder \"%ls\"",
                      driverName, forwarderName);
      *error = String(L"Unable to create instance of driver ") + driverName;
      return nullptr;
   }
   *error = String();
   return driver;
}

json_t *GetEventForwarderDriversAsJson()
{
   json_t *list = json_array();
   // Appending hands each new string over to the array, so releasing the list frees them too. The
   // map yields the names sorted.
   for (const auto &entry : s_drivers)
      json_array_append_new(list, json_string_w(entry.first.c_str()));
   return list;
}

void GetEventForwarderDrivers(OVCPMessage *msg)
{
   // Names take consecutive fields from VID_LIST_BASE: three drivers fill the base, base + 1 and
   // base + 2, and the count field says 3.
   uint32_t fieldId = VID_LIST_BASE;
   for (const auto &entry : s_drivers)
      msg->setField(fieldId++, entry.first.c_str());
   msg->setField(VID_DRIVER_COUNT, static_cast<uint32_t>(s_drivers.size()));
}
