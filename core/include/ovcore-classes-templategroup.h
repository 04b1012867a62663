// A template group: a folder of the template tree that holds templates and
// further template groups, stored as an abstract container. Like the
// templates it holds, it is always of normal status.
//
// Thread-safety: as NetObj.
#pragma once

#include "ovcore-classes-container.h"

class TemplateGroup : public AbstractContainer
{
 public:
   // For the tree load.
   TemplateGroup() = default;
   explicit TemplateGroup(const wchar_t *name) : AbstractContainer(name) {}

   int getObjectClass() const override { return OBJECT_TEMPLATEGROUP; }
   void postLoad() override;
   void calculateCompoundStatus(bool forcedRecalc) override;
   bool showThresholdSummary() const override { return false; }
};
