// A data collection template: its version bumped on each change, its agent policies deployed
// with its items, its exclusion group, and its removal from targets on deletion.
#include "ovcore-classes-template.h"
#include "ovcore-datacoll-target.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovtext.h>

Template::Template() : AutoBindTarget(this), Pollable(this, POLL_TYPE_AUTOBIND), VersionableObject(this)
{
   m_status = STATUS_NORMAL;
}

Template::Template(const wchar_t *templateName) : Template()
{
   wcslcpy(name, templateName, NAME_SIZE);
}

Template::Template(const wchar_t *templateName, const uuid &importedGuid) : Template(templateName)
{
   guid = importedGuid;
}

void Template::onDataCollectionChange()
{
   incrementVersion();
   setModified(CHANGE_CLASS_DATA, false);
   queueUpdate();
}

bool Template::applyToTarget(const std::shared_ptr<DataCollectionTarget> &target)
{
   ovlog_debug_tag(L"dc.templates", 4, L"Apply %d policy items from template \"%ls\" to target \"%ls\"", getPolicyCount(), name,
                   target->getName());
   if (target->getObjectClass() == OBJECT_NODE)
   {
      forceDeployPolicies(target);
   }
   else if (target->getObjectClass() == OBJECT_CLUSTER)
   {
      std::unique_ptr<SharedObjectArray<NetObj>> members(target->getChildren(OBJECT_NODE));
      for (const std::shared_ptr<NetObj> &member : *members)
         forceDeployPolicies(member);
   }
   return DataCollectionOwner::applyToTarget(target);
}

void Template::calculateCompoundStatus(bool)
{
   setCompoundStatus(STATUS_NORMAL);
}

void Template::setExclusionGroup(const wchar_t *group)
{
   m_mutex.lock();
   m_exclusionGroup = group;
   m_mutex.unlock();
   setModified(CHANGE_CLASS_DATA);
}

String Template::getExclusionGroup() const
{
   LockGuard guard(m_mutex);
   return m_exclusionGroup;
}

std::shared_ptr<Template> Template::findExclusionGroupConflict(const NetObj &object) const
{
   String group = getExclusionGroup();
   if (group.isEmpty())
      return nullptr;
   std::unique_ptr<SharedObjectArray<NetObj>> parents(object.getParents(OBJECT_TEMPLATE));
   for (const std::shared_ptr<NetObj> &parent : *parents)
   {
      std::shared_ptr<Template> other = std::dynamic_pointer_cast<Template>(parent);
      if ((other != nullptr) && (other->getId() != getId()) && other->getExclusionGroup().equals(group))
         return other;
   }
   return nullptr;
}

void Template::prepareForDeletion()
{
   std::unique_ptr<SharedObjectArray<NetObj>> children(getChildren(-1));
   for (const std::shared_ptr<NetObj> &child : *children)
   {
      if (!child->isDataCollectionTarget())
         continue;
      queueRemoveFromTarget(child->getId(), deletionRemovesItems());
      if (child->getObjectClass() == OBJECT_NODE)
         removeAllPolicies(child);
   }
   DataCollectionOwner::prepareForDeletion();
}

void Template::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionOwner::fillMessageLocked(msg, userId);
   VersionableObject::fillMessage(msg);
   msg->setField(VID_POLICY_COUNT, static_cast<uint32_t>(m_policyList.size()));
   msg->setField(VID_EXCLUSION_GROUP, m_exclusionGroup.cstr());
}

void Template::fillMessageUnlocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionOwner::fillMessageUnlocked(msg, userId);
   AutoBindTarget::fillMessage(msg);
}

uint32_t Template::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   AutoBindTarget::modifyFromMessage(msg);
   if (msg.isFieldExist(VID_EXCLUSION_GROUP))
      m_exclusionGroup = ReadSharedString(msg, VID_EXCLUSION_GROUP).cstr();
   return DataCollectionOwner::modifyFromMessageInternal(msg, session);
}
