#include "ovcore-classes-chassis.h"

#include <ovtext.h>

Chassis::Chassis(const wchar_t *chassisName, uint32_t controllerId) : m_controllerId(controllerId)
{
   wcslcpy(name, chassisName, NAME_SIZE);
}
