// Linking a parent and a child on both sides, refused when either is being deleted, and unlinking;
// each changes the relations saved and the child's inherited rights.
#include "ovcore-objects-netobj.h"

#include <ovlog.h>

bool NetObj::linkObjects(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child)
{
   // Both references are added before the deletion flags are read. A flag already set by then
   // undoes the link below, while a deletion begun later finds the link on both sides.
   child->addParentReference(parent);
   parent->addChildReference(child);

   if (child->m_isDeleteInitiated || parent->m_isDeleteInitiated)
   {
      parent->deleteChildReference(child->id);
      child->deleteParentReference(parent->id);
      parent->setModified(CHANGE_RELATIONS);
      ovlog_debug_tag(L"obj.relations", 5, L"NetObj::linkObjects: link refused, object is being deleted (parent=%ls [%u]; child=%ls [%u])",
                      parent->name, parent->id, child->name, child->id);
      return false;
   }

   child->setModified(CHANGE_RELATIONS);
   parent->setModified(CHANGE_RELATIONS);
   // The cached rights were worked out from the former parents. They are dropped before the
   // clients are told, so that checks made in response count the new parent.
   child->clearInheritedAccessCache();
   child->notifyClientsOnAccessChange();
   ovlog_debug_tag(L"obj.relations", 7, L"NetObj::linkObjects: parent=%ls [%u]; child=%ls [%u]", parent->name, parent->id, child->name,
                   child->id);
   return true;
}

void NetObj::unlinkObjects(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child)
{
   child->deleteParentReference(parent->id);
   parent->deleteChildReference(child->id);
   // Called once neither side lists the other, so an override sees the relations as they are after
   // the removal, while the parent itself is still at hand.
   child->onParentRemove(*parent);
   child->setModified(CHANGE_RELATIONS);
   parent->setModified(CHANGE_RELATIONS);
   child->clearInheritedAccessCache();
   child->notifyClientsOnAccessChange();
   ovlog_debug_tag(L"obj.relations", 7, L"NetObj::unlinkObjects: parent=%ls [%u]; child=%ls [%u]", parent->name, parent->id, child->name,
                   child->id);
}
