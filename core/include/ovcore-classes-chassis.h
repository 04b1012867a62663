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

   // Items without a source node of their own are collected by the
   // controller, except those of origins that need no device.
   uint32_t getEffectiveSourceNode(DCObject *item) override;
   // The chassis' SNMP items go to the controller's SNMP proxies, its
   // agent items to the source node they name.
   void collectProxyInfo(ProxyInfo *info) override;

 private:
   const uint32_t m_controllerId;
};
