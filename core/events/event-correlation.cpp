// Root-cause correlation: an event tied to the maintenance period of its
// source; other ties are the installed correlator's (ovcore-events-correlation.h).
#include "event-correlation.h"

#include "ovcore-events-codes.h"
#include "ovcore-events-correlation.h"
#include "ovcore-events-event.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"

#include <ovlog.h>

static const wchar_t CORRELATION_TAG[] = L"event.corr";

// Null until a correlator is installed; maintenance is then the only tie made here.
static ObjectEventCorrelator s_objectCorrelator = nullptr;

void SetObjectEventCorrelator(ObjectEventCorrelator correlator)
{
   s_objectCorrelator = correlator;
}

// True when the event is tied to the maintenance period of its source.
static bool CorrelateMaintenance(const NetObj &object, Event *event)
{
   uint64_t maintenanceEventId = object.getMaintenanceEventId();
   // An ID of 0 means there is no maintenance event to tie to. SYS_NODE_ADDED is left untied even
   // during maintenance.
   if ((maintenanceEventId == 0) || (event->getCode() == SYS_NODE_ADDED))
      return false;
   // The start itself counts as inside: with a start of 1000, an event stamped 1000 is tied and
   // one stamped 999 is not.
   if (event->getTimestamp() >= static_cast<int64_t>(object.getMaintenanceStartTime()))
   {
      event->setRootId(maintenanceEventId);
      return true;
   }
   ovlog_debug_tag(CORRELATION_TAG, 6,
                   L"CorrelateEvent: event timestamp precedes maintenance mode entry, skipping maintenance correlation");
   return false;
}

void CorrelateEvent(Event *event)
{
   // A source that is not found arrives as null, and the other overload then leaves the event as
   // it is.
   CorrelateEvent(event, FindObjectById(event->getSourceId()));
}

void CorrelateEvent(Event *event, const std::shared_ptr<NetObj> &object)
{
   if (object == nullptr)
      return;
   ovlog_debug_tag(CORRELATION_TAG, 6, L"CorrelateEvent: event %ls id %llu source %ls [%u]", event->getName(),
                   static_cast<unsigned long long>(event->getId()), object->getName(), object->getId());
   // These events mark the bounds of a maintenance period, so they are not made consequences of it
   // or passed to the correlator.
   if ((event->getCode() == SYS_MAINTENANCE_MODE_ENTERED) || (event->getCode() == SYS_MAINTENANCE_MODE_LEFT))
   {
      ovlog_debug_tag(CORRELATION_TAG, 6, L"CorrelateEvent: finished, maintenance events ignored");
      return;
   }
   // The correlator runs only when maintenance made no tie, so it cannot replace a root ID set
   // from the maintenance event.
   if (!CorrelateMaintenance(*object, event) && (s_objectCorrelator != nullptr))
      s_objectCorrelator(*object, event);
   ovlog_debug_tag(CORRELATION_TAG, 6, L"CorrelateEvent: finished, rootId=%llu", static_cast<unsigned long long>(event->getRootId()));
}
