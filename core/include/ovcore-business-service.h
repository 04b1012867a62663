// Business services: a business service rolls the state of the objects and
// checks it depends on up into one state for a service the organisation
// offers; a prototype discovers instances and creates one business service
// per instance.
//
// So far a service holds only its name and a prototype its name and
// instance discovery method; they have no checks yet, nothing of their own
// is stored and the tree load does not bring them back yet.
//
// Thread-safety: as NetObj; the discovery method is set once, at
// construction.
#pragma once

#include "ovcore-objects-netobj.h"

class BusinessService : public NetObj
{
 public:
   explicit BusinessService(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_BUSINESSSERVICE; }
};

class BusinessServicePrototype : public NetObj
{
 public:
   BusinessServicePrototype(const wchar_t *name, int instanceDiscoveryMethod);

   int getObjectClass() const override { return OBJECT_BUSINESSSERVICEPROTOTYPE; }

 private:
   const int m_instanceDiscoveryMethod;
};
