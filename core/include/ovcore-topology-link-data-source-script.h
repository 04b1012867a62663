// The script class "LinkDataSource": one DCI data source of a map link, as
// the link's "dataSource" attribute lists them. Each object owns its copy of
// the record, so a later change of the link does not reach objects already
// handed out; the DCI and its owner are read under the script's rights.
//
// Thread-safety: one instance shared by every VM; an object is used only by
// its own VM.
#pragma once

#include "ovcore-topology-networkmap-link-container.h"

#include <ovsl-object.h>

class OVSL_LinkDataSourceClass : public OVSL_Class
{
 public:
   OVSL_LinkDataSourceClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_LinkDataSourceClass g_ovslLinkDataSourceClass;

// A new object value owning the record.
OVSL_Value *CreateLinkDataSourceScriptObject(OVSL_VM *vm, LinkDataSource source);
