// Items made from other items: re-binding an item to another owner, and
// taking over the definition of the template item or instance discovery
// prototype an item was made from.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-owner.h"

#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>

namespace
{
constexpr const wchar_t *TEMPLATES_TAG = L"dc.templates";
constexpr size_t TEMPLATE_TAG_LIMIT = 256;
} // namespace

// A newId of 0 keeps the item's identifier and GUID; the other callers' case is an item that
// becomes one of its own. A null newOwner leaves the item without an owner and with owner id 0.
void DCObject::changeBinding(uint32_t newId, const std::shared_ptr<DataCollectionOwner> &newOwner, bool doMacroExpansion)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_owner = newOwner;
   m_ownerId = (newOwner != nullptr) ? newOwner->getId() : 0;
   // Imports match items by GUID, so an item with a new identifier needs a new GUID too; otherwise
   // it would pass for the one it was copied from.
   if (newId != 0)
   {
      m_id = newId;
      m_guid = uuid::generate();
   }
   if (doMacroExpansion)
   {
      m_name = expandMacros(m_name, NAME_LIMIT);
      noteLookupChange();
      m_description = expandMacros(m_description, DESCRIPTION_LIMIT);
      m_instanceName = expandMacros(m_instanceName, INSTANCE_LIMIT);
      m_instanceDiscoveryData = expandMacros(m_instanceDiscoveryData, INSTANCE_LIMIT);
   }
   updateTimeIntervalsInternal();
}

// The source is read under its own lock, as a client may change the
// template item while its owner's item list lock is only read-held; it is
// taken first, as the template's item list lock comes before the target's.
void DCObject::updateFromTemplate(DCObject *src)
{
   LockGuardT<LightRecursiveMutex> sourceLock(src->m_mutex);
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // The item's own flag counts here, not the source's: an item marked this way keeps its
   // definition and ignores template changes.
   if (m_flags & TEMPLATE_OVERRIDE)
   {
      ovlog_debug_tag(TEMPLATES_TAG, 5, L"DCObject::updateFromTemplate(%u): skipped, template override flag set", m_id);
      return;
   }
   // Must be read before the retention fields change, as queueStorageClassMigration compares it
   // with the class they give afterwards.
   DCObjectStorageClass oldStorageClass = getStorageClass();
   // Expansion starts from the source's text, not from this item's already expanded one, so macros
   // are resolved afresh on each update.
   m_name = expandMacros(src->m_name, NAME_LIMIT);
   noteLookupChange();
   m_description = expandMacros(src->m_description, DESCRIPTION_LIMIT);
   m_systemTag = expandMacros(src->m_systemTag, TEMPLATE_TAG_LIMIT);
   m_userTag = expandMacros(src->m_userTag, TEMPLATE_TAG_LIMIT);
   m_pollingScheduleType = src->m_pollingScheduleType;
   m_pollingIntervalSrc = src->m_pollingIntervalSrc;
   m_retentionType = src->m_retentionType;
   m_retentionTimeSrc = src->m_retentionTimeSrc;
   updateTimeIntervalsInternal();
   // Comes after the intervals are worked out, since the new class depends on m_retentionTime. The
   // discovery method tested in there is still this item's old one.
   queueStorageClassMigration(oldStorageClass, false);

   m_origin = src->m_origin;
   // Were the source's override flag taken over, the next update would stop at the check above.
   m_flags = src->m_flags & ~TEMPLATE_OVERRIDE;
   m_resourceId = src->m_resourceId;
   m_sourceNode = src->m_sourceNode;
   m_snmpPort = src->m_snmpPort;
   m_snmpVersion = src->m_snmpVersion;
   // The source may be the item itself. The mutex is recursive, so both locks can then be held,
   // and the self-assignments are left out.
   if (src != this)
   {
      m_snmpContext = src->m_snmpContext;
      m_snmpAgentName = src->m_snmpAgentName;
      m_comments = src->m_comments;
      m_perfTabSettings = src->m_perfTabSettings;
      m_transformationScriptSource = src->m_transformationScriptSource;
   }
   m_compiledTransformationScript = src->m_compiledTransformationScript;
   m_accessList = src->m_accessList;
   // The item owns its list, so it gets a copy; a source without schedules clears the old ones.
   m_schedules.reset((src->m_schedules != nullptr) ? new StringList(*src->m_schedules) : nullptr);

   // A discovered item carries its own owner's id as template id. On owner 100, template id 100
   // means made by a prototype there, while 57 means made from template 57.
   bool createdByDiscovery = (m_templateId == m_ownerId);
   // An item made by a prototype is not a prototype itself. Copying the source's discovery method,
   // as the other branch does, would turn it into one.
   if ((src->m_instanceDiscoveryMethod != IDM_NONE) && (m_instanceDiscoveryMethod == IDM_NONE) && createdByDiscovery)
   {
      expandInstance();
   }
   else
   {
      m_instanceName = expandMacros(src->m_instanceName, INSTANCE_LIMIT);
      m_instanceDiscoveryData = expandMacros(src->m_instanceDiscoveryData, INSTANCE_LIMIT);
      m_instanceDiscoveryMethod = src->m_instanceDiscoveryMethod;
      if (src != this)
         m_instanceFilterSource = src->m_instanceFilterSource;
      m_compiledInstanceFilter = src->m_compiledInstanceFilter;
   }
   m_instanceRetentionTime = src->m_instanceRetentionTime;

   // A disabled item stays disabled unless the server flag lets templates change it. A discovered
   // item with a running grace period keeps its status as well.
   bool mayChangeStatus = (m_status != ITEM_STATUS_DISABLED) || (g_flags & AF_APPLY_TO_DISABLED_DCI_FROM_TEMPLATE);
   // Passed as no user change, so setStatus still leaves an item alone that a user has disabled.
   if (mayChangeStatus && (!createdByDiscovery || (m_instanceGracePeriodStart <= 0)))
      setStatus(src->m_status, true, false);
}
