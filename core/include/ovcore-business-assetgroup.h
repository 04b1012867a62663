// An asset group: a folder of the asset tree that holds assets and further
// asset groups, stored as a container ("object_containers", class 17) and
// brought back by the tree load. Its status is always normal and it shows
// no threshold summary.
//
// Thread-safety: as AbstractContainer.
#pragma once

#include "ovcore-classes-container.h"

class AssetGroup : public AbstractContainer
{
 public:
   AssetGroup();
   explicit AssetGroup(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_ASSETGROUP; }
   void calculateCompoundStatus(bool forcedRecalc) override;
   bool showThresholdSummary() const override { return false; }
};
