#include "ovcore-classes-resource.h"

Resource::Resource(const wchar_t *resourceName) : DataCollectionTarget(resourceName, 0) {}

DataCollectionError Resource::getMetricFromCloudConnector(const wchar_t *, wchar_t *, size_t)
{
   return DCE_NOT_SUPPORTED;
}
