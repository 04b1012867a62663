// A template group: a container whose status is always normal.
#include "ovcore-classes-templategroup.h"

void TemplateGroup::postLoad()
{
   AbstractContainer::postLoad();
   setCompoundStatus(STATUS_NORMAL);
}

void TemplateGroup::calculateCompoundStatus(bool)
{
   setCompoundStatus(STATUS_NORMAL);
}
