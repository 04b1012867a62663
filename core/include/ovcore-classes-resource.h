// A cloud resource: something a cloud domain's connector discovered (a
// virtual machine, a database service, a storage bucket), whose metrics the
// connector reads from the cloud provider.
//
// So far only its name: nothing creates resources yet, there are no cloud
// connectors to read a metric from, nothing of it is stored and the tree
// load does not bring it back.
//
// Thread-safety: as DataCollectionTarget.
#pragma once

#include "ovcore-datacoll-target.h"

class Resource : public DataCollectionTarget
{
 public:
   explicit Resource(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_RESOURCE; }
   // What the resource's cloud connector answers; NOT_SUPPORTED until cloud
   // connectors exist.
   DataCollectionError getMetricFromCloudConnector(const wchar_t *name, wchar_t *buffer, size_t size);
};
