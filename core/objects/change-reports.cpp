// The reporter of the object model's own changes, as the events folder
// installs it; nothing is reported before.
#include "ovcore-objects-change-events.h"

static ObjectChangeReporter s_reporter = {nullptr, nullptr};

void SetObjectChangeReporter(const ObjectChangeReporter &reporter)
{
   s_reporter = reporter;
}

void ReportObjectDeleted(const NetObj &object)
{
   if (s_reporter.objectDeleted != nullptr)
      s_reporter.objectDeleted(object);
}

void ReportResponsibleUserChange(const ResponsibleUserChange &change)
{
   if (s_reporter.responsibleUserChanged != nullptr)
      s_reporter.responsibleUserChanged(change);
}
