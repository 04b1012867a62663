// The tree load's steps for business service prototypes and services.
#include "ovcore-business-service.h"

#include "ovcore-objects-class-loaders.h"
#include "ovcore-objects-memory.h"

// Registers both business service classes for the tree load, each with its class name, its table
// and a CreateBusinessObject instance that makes a default-constructed object, ready to be loaded.
template <typename T> static std::shared_ptr<NetObj> CreateBusinessObject()
{
   return MakeObject<T>();
}

void RegisterBusinessServiceLoaders()
{
   RegisterObjectClassLoader({L"business service prototype", L"business_service_prototypes", CreateBusinessObject<BusinessServicePrototype>});
   RegisterObjectClassLoader({L"business service", L"business_services", CreateBusinessObject<BusinessService>});
}
