// A collector: a container that collects data itself, holding data
// collection items of its own besides its members, which its filter
// gathers like a container's.
//
// Thread-safety: as DataCollectionContainer.
#pragma once

#include "ovcore-classes-dc-container.h"

class Collector : public DataCollectionContainer
{
 public:
   // For the tree load.
   Collector();
   explicit Collector(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_COLLECTOR; }
   bool passesPortStopListDown() const override { return true; }
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
};
