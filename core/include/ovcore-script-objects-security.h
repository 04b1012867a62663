// The security contexts of server scripts. The read-only context is for
// scripts that may read objects but not change them (filters,
// transformations, conditions): object access within read, view alarms,
// read agent data and read SNMP data is allowed, everything else refused.
// The user context gives a script exactly the rights of one user, for the
// scripts a client session runs and for scheduled scripts, and writes the
// script's audit records in that session's name, or, without a session, in
// the user's name alone. The user's read-only context gives a script no
// more than the read-only context and no more than the user may read, for
// scripts whose text the user did not write (the AI operators' model).
//
// Thread-safety: used by the thread that runs its VM; neither changes after
// construction.
#pragma once

#include <ovsl-vm.h>
#include <ovstring.h>

class OVSL_ReadOnlySecurityContext : public OVSL_SecurityContext
{
 public:
   // Subsystem 0 asks for rights on the object (a NetObj or null); every
   // other subsystem is refused without a word.
   bool validateAccess(int32_t subsystem, uint64_t access, const void *object) override;
};

class OVSL_UserSecurityContext : public OVSL_SecurityContext
{
 public:
   // The user, workstation and id of the session whose records the script
   // writes; the workstation is copied.
   OVSL_UserSecurityContext(uint32_t userId, const wchar_t *workstation, uint32_t sessionId);
   // A script no session runs (a scheduled one): its records name the user,
   // no workstation and session 0xFFFFFFFF.
   explicit OVSL_UserSecurityContext(uint32_t userId);

   // Subsystem 0 asks for object access rights on the object (a NetObj; none
   // without one), subsystem 1 for system rights; others are refused.
   bool validateAccess(int32_t subsystem, uint64_t access, const void *object) override;
   uint32_t getUserId() override { return m_userId; }
   void writeAuditLog(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *oldValue, const wchar_t *newValue,
                      char valueType, const wchar_t *text) override;

 private:
   const uint32_t m_userId;
   const bool m_hasSession;
   const String m_workstation;
   const uint32_t m_sessionId;
};

class OVSL_UserReadOnlySecurityContext : public OVSL_UserSecurityContext
{
 public:
   explicit OVSL_UserReadOnlySecurityContext(uint32_t userId) : OVSL_UserSecurityContext(userId) {}

   // Object access within reading, when the user has it; no system right.
   bool validateAccess(int32_t subsystem, uint64_t access, const void *object) override;
};
