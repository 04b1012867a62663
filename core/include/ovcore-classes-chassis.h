// A chassis: a modular device enclosure (a blade chassis and the like)
// whose data is collected through its controller node. It sits in a rack,
// which becomes its parent, and, while CHASSIS_BIND_UNDER_CONTROLLER is
// set, under its controller node; the bindings follow the configuration in
// tasks run one at a time on the main pool under "PhysicalBindingUpdate",
// never inline (but at load). Its row is `chassis`, written when
// CHANGE_CLASS_DATA is set; a chassis without its row does not load.
//
// A client or the web API may name as controller only a node that is not
// below the chassis and that the acting user may read, read agent data of
// and read SNMP data of: the chassis's items are read through it. A rack
// identifier must name a rack.
//
// Thread-safety: the controller and the rack placement are guarded by the
// object's mutex (the controller is also readable without it); bindings
// change outside it.
#pragma once

#include "ovcore-classes-physical-placement.h"
#include "ovcore-datacoll-target.h"

#include <atomic>

typedef struct json_t json_t;
class OVCPMessage;

// Object flag: bind the chassis under its controller node.
#define CHASSIS_BIND_UNDER_CONTROLLER 0x00010000u

class Chassis : public DataCollectionTarget
{
 public:
   // For the tree load.
   Chassis();
   // controllerId 0: no controller node.
   Chassis(const wchar_t *name, uint32_t controllerId);

   int getObjectClass() const override { return OBJECT_CHASSIS; }
   // Forgets a deleted controller, leaving its binding as it is.
   void onObjectDelete(const NetObj &object) override;
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   // "controllerId" (an integer or null) and "physicalPlacement" (in a
   // rack only), both checked before either is applied.
   uint32_t modifyFromJSONInternal(json_t *data, GenericClientSession *session) override;
   uint32_t updateFlags(uint32_t flags, uint32_t mask) override;
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   void postLoad() override;
   bool showThresholdSummary() const override { return true; }
   json_t *toJson(uint32_t flags) override;
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
   uint32_t getRackPlacement(json_t *placement) const override;
   // The controller collects for the chassis, so it learns of the change.
   void onDataCollectionChange() override;

   uint32_t getControllerId() const { return m_controllerId; }
   uint32_t getCollectorNodeId() const override { return m_controllerId; }
   PhysicalPlacement getPhysicalPlacement() const;
   // RCC_SUCCESS for 0 or a node not below the chassis that the user may
   // read, read agent data of and read SNMP data of; else
   // RCC_INVALID_OBJECT_ID, RCC_OBJECT_LOOP or RCC_ACCESS_DENIED.
   uint32_t checkController(uint32_t controllerId, uint32_t userId) const;

   // Items without a source node of their own are collected by the
   // controller, except those of origins that need no device.
   uint32_t getEffectiveSourceNode(DCObject *item) override;
   // The chassis' SNMP items go to the controller's SNMP proxies, its
   // agent items to the source node they name.
   void collectProxyInfo(ProxyInfo *info) override;

   // Make the parents match the configuration: the rack named, and the
   // controller while the flag is set; every other rack or node parent is
   // unlinked.
   void updateRackBinding();
   void updateControllerBinding();
   // Sets or clears CHASSIS_BIND_UNDER_CONTROLLER and queues the binding.
   void setBindUnderController(bool bind);
   // {"chassisId", "name", "controllerId", "status", "objects": the
   // children the user may read that are placed in the chassis}; the
   // caller's.
   json_t *getChassisLayout(uint32_t userId);

 private:
   void queueRackBindingUpdate();
   void queueControllerBindingUpdate();

   std::atomic<uint32_t> m_controllerId;
   PhysicalPlacement m_rackPlacement; // containerId: the rack
};
