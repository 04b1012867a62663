// A dashboard group: a container whose status is always normal.
#include "ovcore-classes-dashboard.h"

void DashboardGroup::postLoad()
{
   AbstractContainer::postLoad();
   setCompoundStatus(STATUS_NORMAL);
}

void DashboardGroup::calculateCompoundStatus(bool)
{
   setCompoundStatus(STATUS_NORMAL);
}
