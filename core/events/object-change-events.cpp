// The object model's own changes posted as system events.
#include "ovcore-events-builder.h"
#include "ovcore-events-object-changes.h"
#include "ovcore-objects-change-events.h"
#include "ovcore-objects-netobj.h"

static void PostObjectDeleted(const NetObj &object)
{
   // A nonzero code from the object replaces the general one; 0 falls back to SYS_OBJECT_DELETED.
   // The event's source is the system, so the parameters are what identify the deleted object.
   uint32_t code = object.getDeleteEventCode();
   EventBuilder((code != 0) ? code : SYS_OBJECT_DELETED, GetSystemEventSourceId())
       .param(L"objectId", object.getId(), EventBuilder::OBJECT_ID_FORMAT)
       .param(L"objectName", object.getName())
       .param(L"objectClassName", object.getObjectClassNameW())
       .param(L"primaryIpAddress", object.getPrimaryIpAddress())
       .post();
}

static uint32_t EventCodeOf(ResponsibleUserChangeKind kind)
{
   switch (kind)
   {
      case ResponsibleUserChangeKind::ADDED:
         return SYS_RESPONSIBLE_USER_ADDED;
      case ResponsibleUserChangeKind::REMOVED:
         return SYS_RESPONSIBLE_USER_REMOVED;
      case ResponsibleUserChangeKind::TAG_CHANGED:
         return SYS_RESPONSIBLE_USER_MODIFIED;
   }
   // Reached only by a value outside the cases above. With no default in the switch, a compiler
   // can warn when a new kind is left out.
   return SYS_RESPONSIBLE_USER_MODIFIED;
}

static void PostResponsibleUserChange(const ResponsibleUserChange &change)
{
   EventBuilder event(EventCodeOf(change.kind), GetSystemEventSourceId());
   event.param(L"userId", change.user.userId, EventBuilder::OBJECT_ID_FORMAT)
       .param(L"userName", change.userName)
       .param(L"tag", change.user.tag);
   // Without a previous tag the parameter is left out, not sent empty, so objectId is then added
   // fourth instead of fifth.
   if (change.previousTag != nullptr)
      event.param(L"prevTag", change.previousTag);
   event.param(L"objectId", change.object.getId(), EventBuilder::OBJECT_ID_FORMAT)
       .param(L"objectName", change.object.getName())
       .param(L"operator", change.operatorName)
       .post();
}

void InstallObjectChangeEvents()
{
   // Both functions are reached only through this reporter, so neither event is posted before this
   // has run.
   SetObjectChangeReporter({PostObjectDeleted, PostResponsibleUserChange});
}
