#include "ovcore-classes-dashboard.h"

#include <ovtext.h>

Dashboard::Dashboard(const wchar_t *dashboardName)
{
   wcslcpy(name, dashboardName, NAME_SIZE);
}

DashboardTemplate::DashboardTemplate(const wchar_t *templateName)
{
   wcslcpy(name, templateName, NAME_SIZE);
}

DashboardGroup::DashboardGroup(const wchar_t *groupName)
{
   wcslcpy(name, groupName, NAME_SIZE);
}
