#include "ovcore-classes-dashboard.h"

#include <ovtext.h>

DashboardTemplate::DashboardTemplate(const wchar_t *templateName)
{
   wcslcpy(name, templateName, NAME_SIZE);
}
