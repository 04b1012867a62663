// A chassis: a modular device enclosure (a blade chassis and the like)
// whose data is collected through its controller node.
//
// So far only its name and the controller it is given; nothing of its own
// is stored and the tree load does not bring it back yet.
//
// Thread-safety: as DataCollectionTarget; the controller is set once, at
// construction.
#pragma once

#include "ovcore-datacoll-target.h"

class Chassis : public DataCollectionTarget
{
 public:
   // controllerId 0: no controller node.
   Chassis(const wchar_t *name, uint32_t controllerId);

   int getObjectClass() const override { return OBJECT_CHASSIS; }

   uint32_t getControllerId() const { return m_controllerId; }

 private:
   const uint32_t m_controllerId;
};
