// Clients with the server configuration right list, create, change, rename
// and delete event forwarders and list their drivers. A forwarder's
// configuration arrives as JSON text; a text that is not JSON is refused
// rather than stored as an empty configuration. A rename is audited once
// its outcome is known, as a failure when the registry refused it.
#include "event-forwarder-requests.h"

#include "named-registry-requests.h"

#include "ovcore-events-actions.h"
#include "ovcore-events-forwarders.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovrcc.h>

namespace
{
struct ForwarderRequest
{
   wchar_t name[REGISTRY_NAME_SIZE];
   wchar_t driverName[REGISTRY_NAME_SIZE];
   wchar_t description[REGISTRY_DESCRIPTION_SIZE];
   json_t *configuration = nullptr; // owned until handed to the registry
   bool configurationValid = true;

   explicit ForwarderRequest(const OVCPMessage &request)
   {
      request.getFieldAsString(VID_NAME, name, REGISTRY_NAME_SIZE);
      request.getFieldAsString(VID_DRIVER_NAME, driverName, REGISTRY_NAME_SIZE);
      request.getFieldAsString(VID_DESCRIPTION, description, REGISTRY_DESCRIPTION_SIZE);
      char *text = request.getFieldAsUtf8String(VID_DRIVER_CONFIGURATION);
      if ((text != nullptr) && (text[0] != 0))
      {
         configuration = json_loads(text, 0, nullptr);
         configurationValid = (configuration != nullptr);
      }
      MemFree(text);
   }
   ~ForwarderRequest() { json_decref(configuration); }

   // The checks a creation and an update share, in the order clients rely on.
   uint32_t check() const
   {
      if (name[0] == 0)
         return RCC_INVALID_OBJECT_NAME;
      if (driverName[0] == 0)
         return RCC_INVALID_DRIVER_NAME;
      return configurationValid ? RCC_SUCCESS : RCC_INVALID_ARGUMENT;
   }

   json_t *takeConfiguration()
   {
      json_t *taken = configuration;
      configuration = nullptr;
      return taken;
   }
};
} // namespace

void HandleGetEventForwarders(ClientSession &session, const OVCPMessage &request)
{
   SendServerConfigList(session, request, L"Access denied on reading event forwarder list", GetEventForwarders);
}

void HandleGetEventForwarderDrivers(ClientSession &session, const OVCPMessage &request)
{
   SendServerConfigList(session, request, L"Access denied on reading event forwarder driver list", GetEventForwarderDrivers);
}

void HandleAddEventForwarder(ClientSession &session, const OVCPMessage &request)
{
   if (RefusedWithoutServerConfigRight(session, request, L"Access denied on new event forwarder creation"))
      return;
   ForwarderRequest forwarder(request);
   uint32_t rcc = forwarder.check();
   if ((rcc == RCC_SUCCESS) && IsEventForwarderExists(forwarder.name))
      rcc = RCC_OBJECT_ALREADY_EXISTS;
   if (rcc == RCC_SUCCESS)
      rcc = CreateEventForwarder(forwarder.name, forwarder.description, forwarder.driverName, forwarder.takeConfiguration());
   FinishRegistryChange(session, request, rcc, NOTIFY_EVENT_FORWARDERS_CHANGED, L"Created new event forwarder %ls", forwarder.name);
}

void HandleUpdateEventForwarder(ClientSession &session, const OVCPMessage &request)
{
   if (RefusedWithoutServerConfigRight(session, request, L"Access denied on event forwarder update"))
      return;
   ForwarderRequest forwarder(request);
   uint32_t rcc = forwarder.check();
   if ((rcc == RCC_SUCCESS) && !IsEventForwarderExists(forwarder.name))
      rcc = RCC_NO_SUCH_NOTIFICATION_CHANNEL;
   if (rcc == RCC_SUCCESS)
      rcc = UpdateEventForwarder(forwarder.name, forwarder.description, forwarder.driverName, forwarder.takeConfiguration());
   FinishRegistryChange(session, request, rcc, NOTIFY_EVENT_FORWARDERS_CHANGED, L"Updated configuration of event forwarder %ls",
                        forwarder.name);
}

void HandleRemoveEventForwarder(ClientSession &session, const OVCPMessage &request)
{
   if (RefusedWithoutServerConfigRight(session, request, L"Access denied on event forwarder deletion"))
      return;
   wchar_t name[REGISTRY_NAME_SIZE];
   request.getFieldAsString(VID_NAME, name, REGISTRY_NAME_SIZE);
   uint32_t rcc;
   if (CheckForwarderIsUsedInAction(name))
      rcc = RCC_CHANNEL_IN_USE;
   else if (!IsEventForwarderExists(name))
      rcc = RCC_NO_SUCH_NOTIFICATION_CHANNEL;
   else
      rcc = DeleteEventForwarder(name);
   FinishRegistryChange(session, request, rcc, NOTIFY_EVENT_FORWARDERS_CHANGED, L"Event forwarder %ls deleted", name);
}

void HandleRenameEventForwarder(ClientSession &session, const OVCPMessage &request)
{
   if (RefusedWithoutServerConfigRight(session, request, L"Access denied on event forwarder rename"))
      return;
   RenameInRegistry(session, request,
                    {RCC_INVALID_OBJECT_NAME, RCC_NO_SUCH_NOTIFICATION_CHANNEL, IsEventForwarderExists, IsEventForwarderExists, nullptr,
                     RenameEventForwarder, L"Event forwarder %ls renamed to %ls"});
}
