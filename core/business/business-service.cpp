// A business service and a business service prototype; so far each holds only its name and a
// prototype its instance discovery method.
#include "ovcore-business-service.h"

#include <ovtext.h>

BusinessService::BusinessService(const wchar_t *serviceName)
{
   wcslcpy(name, serviceName, NAME_SIZE);
}

BusinessServicePrototype::BusinessServicePrototype(const wchar_t *prototypeName, int instanceDiscoveryMethod)
    : m_instanceDiscoveryMethod(instanceDiscoveryMethod)
{
   wcslcpy(name, prototypeName, NAME_SIZE);
}
