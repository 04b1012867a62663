// Business services: a business service rolls the state of the objects and
// checks it depends on up into one state for a service the organisation
// offers; a prototype discovers instances and creates one business service
// per instance.
//
// So far a service holds its name, its checks, its state and, when a
// prototype's instance discovery made it, that prototype and the instance;
// a prototype its name, instance discovery method and checks; the checks live in memory only,
// nothing of their own is stored and the tree load does not bring them
// back yet.
//
// Thread-safety: as NetObj; the check list has a mutex of its own, and a
// check guards its own fields; the discovery method, a service's prototype
// and instance are set once, at construction; a service's state is atomic.
#pragma once

#include "ovcore-business-service-check.h"
#include "ovcore-objects-netobj.h"

#include <ovmutex.h>
#include <ovstring.h>

#include <atomic>
#include <memory>
#include <vector>

class BaseBusinessService : public NetObj
{
 public:
   // The checks as they are now; the caller may walk them without a lock.
   std::vector<std::shared_ptr<BusinessServiceCheck>> getChecks() const;
   // VID_CHECK_ID 0 creates a check; changed receives the check on
   // success. RCC_INVALID_BUSINESS_CHECK_ID for an unknown id,
   // RCC_CHECK_READ_ONLY for an automatic check.
   uint32_t modifyCheckFromMessage(const OVCPMessage &msg, std::shared_ptr<BusinessServiceCheck> *changed);
   // RCC_INVALID_BUSINESS_CHECK_ID for an unknown id; automatic checks may
   // go too.
   uint32_t deleteCheck(uint32_t checkId);

 private:
   std::shared_ptr<BusinessServiceCheck> findCheckLocked(uint32_t checkId) const;

   std::vector<std::shared_ptr<BusinessServiceCheck>> m_checks;
   mutable Mutex m_checkMutex;
};

class BusinessService : public BaseBusinessService
{
 public:
   explicit BusinessService(const wchar_t *name);
   // The service a prototype's instance discovery makes for one instance.
   BusinessService(const wchar_t *name, uint32_t prototypeId, const wchar_t *instance);

   int getObjectClass() const override { return OBJECT_BUSINESSSERVICE; }
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;

   BusinessServiceState getServiceState() const { return m_serviceState.load(); }
   void setServiceState(BusinessServiceState state) { m_serviceState.store(state); }
   // 0 for a service no prototype made.
   uint32_t getPrototypeId() const { return m_prototypeId; }
   // Empty for a service no prototype made.
   const String &getInstance() const { return m_instance; }

 private:
   std::atomic<BusinessServiceState> m_serviceState{BusinessServiceState::OPERATIONAL};
   const uint32_t m_prototypeId = 0;
   const String m_instance;
};

class BusinessServicePrototype : public BaseBusinessService
{
 public:
   BusinessServicePrototype(const wchar_t *name, int instanceDiscoveryMethod);

   int getObjectClass() const override { return OBJECT_BUSINESSSERVICEPROTOTYPE; }

 private:
   const int m_instanceDiscoveryMethod;
};
