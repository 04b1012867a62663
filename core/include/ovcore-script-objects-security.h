// The security context of scripts that may read objects but not change
// them (filters, transformations, conditions): object access within read,
// view alarms, read agent data and read SNMP data is allowed, everything
// else refused.
//
// Thread-safety: used by the thread that runs its VM; it keeps no state.
#pragma once

#include <ovsl-vm.h>

class OVSL_ReadOnlySecurityContext : public OVSL_SecurityContext
{
 public:
   // Subsystem 0 asks for rights on the object (a NetObj or null); every
   // other subsystem is refused without a word.
   bool validateAccess(int32_t subsystem, uint64_t access, const void *object) override;
};
