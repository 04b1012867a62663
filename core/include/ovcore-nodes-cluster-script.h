// The script class "Cluster" of node clusters: besides what
// "DataCollectionTarget" answers, its member nodes and its zone, the owner
// of a named resource, and membership changes, which need the modify right
// on the cluster and on the node and leave an audit record only when
// membership changed. It lives with the nodes because its methods take
// them.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-dctarget.h"

class OVSL_ClusterClass : public OVSL_DCTargetClass
{
 public:
   OVSL_ClusterClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_ClusterClass g_ovslClusterClass;
