// Business services: a business service rolls the state of the objects and
// checks it depends on up into one state for a service the organisation
// offers; a prototype discovers instances and creates one business service
// per instance.
//
// So far a service holds its name and its checks, a prototype its name,
// instance discovery method and checks; the checks live in memory only,
// nothing of their own is stored and the tree load does not bring them
// back yet.
//
// Thread-safety: as NetObj; the check list has a mutex of its own, and a
// check guards its own fields; the discovery method is set once, at
// construction.
#pragma once

#include "ovcore-business-service-check.h"
#include "ovcore-objects-netobj.h"

#include <ovmutex.h>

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

   int getObjectClass() const override { return OBJECT_BUSINESSSERVICE; }
};

class BusinessServicePrototype : public BaseBusinessService
{
 public:
   BusinessServicePrototype(const wchar_t *name, int instanceDiscoveryMethod);

   int getObjectClass() const override { return OBJECT_BUSINESSSERVICEPROTOTYPE; }

 private:
   const int m_instanceDiscoveryMethod;
};
