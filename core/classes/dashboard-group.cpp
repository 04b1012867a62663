#include "ovcore-classes-dashboard.h"

#include <ovtext.h>

DashboardGroup::DashboardGroup(const wchar_t *groupName)
{
   wcslcpy(name, groupName, NAME_SIZE);
}
