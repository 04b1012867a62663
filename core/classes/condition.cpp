#include "ovcore-classes-condition.h"

ConditionObject::ConditionObject(bool hidden)
{
   m_isHidden = hidden;
}
