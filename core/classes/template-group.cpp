#include "ovcore-classes-templategroup.h"

#include <ovtext.h>

TemplateGroup::TemplateGroup(const wchar_t *groupName)
{
   wcslcpy(name, groupName, NAME_SIZE);
}
