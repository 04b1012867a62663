#include "ovcore-classes-chassis.h"

#include <ovtext.h>

Chassis::Chassis(const wchar_t *chassisName, uint32_t controllerId) : DataCollectionTarget(chassisName, 0), m_controllerId(controllerId) {}
