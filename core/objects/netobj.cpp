// The base of every server object: its plain properties (status, state, category, alias, comments,
// asset) and the defaults of what derived classes override.
#include "ovcore-objects-netobj.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovcore-objects-module-data.h>

NetObj::NetObj() = default;

NetObj::~NetObj()
{
   if (!(g_flags & AF_SHUTDOWN))
      ovlog_debug_tag(L"obj.lifecycle", 7, L"Called destructor for object %ls [%u]", name, id);
   delete m_trustedObjects;
   delete m_moduleData;
   delete m_responsibleUsers;
   delete m_portStopList;
}

std::shared_ptr<NetObj> NetObj::self()
{
   return std::static_pointer_cast<NetObj>(shared_from_this());
}

void NetObj::afterCommit(db_handle_t *hdb, std::function<void(NetObj &)> action)
{
   std::weak_ptr<NObject> weak = weak_from_this();
   if (weak.expired())
   {
      DBAfterCommit(hdb, [this, action = std::move(action)]() { action(*this); });
      return;
   }
   DBAfterCommit(hdb,
                 [weak, action = std::move(action)]()
                 {
                    std::shared_ptr<NObject> object = weak.lock();
                    if (object != nullptr)
                       action(static_cast<NetObj &>(*object));
                 });
}

int NetObj::getStatus() const
{
   LockGuard guard(m_mutex);
   return m_status;
}

uint32_t NetObj::getState() const
{
   LockGuard guard(m_mutex);
   return m_state;
}

uint32_t NetObj::getCategoryId() const
{
   LockGuard guard(m_mutex);
   return m_categoryId;
}

void NetObj::setCategoryId(uint32_t categoryId)
{
   {
      LockGuard guard(m_mutex);
      m_categoryId = categoryId;
   }
   setModified(CHANGE_PROPERTIES);
}

SharedString NetObj::getAlias() const
{
   return m_alias.load();
}

SharedString NetObj::getComments() const
{
   LockGuard guard(m_mutex);
   return m_comments;
}

uint32_t NetObj::getAssetId() const
{
   LockGuard guard(m_mutex);
   return m_assetId;
}

void NetObj::setAssetId(uint32_t assetId)
{
   {
      LockGuard guard(m_mutex);
      m_assetId = assetId;
   }
   setModified(CHANGE_PROPERTIES);
}

void NetObj::onParentRemove(const NetObj &) {}

int32_t NetObj::getZoneUIN() const
{
   return 0;
}

InetAddress NetObj::getPrimaryIpAddress() const
{
   return InetAddress();
}

bool NetObj::showThresholdSummary() const
{
   return false;
}

bool NetObj::isEventSource() const
{
   return false;
}

bool NetObj::isDataCollectionTarget() const
{
   return false;
}

bool NetObj::isContainerObject() const
{
   return false;
}

uint32_t NetObj::validateParent(const NetObj &) const
{
   return 0;
}

uint32_t NetObj::getRackPlacement(json_t *) const
{
   return 0;
}

json_t *NetObj::getChassisPlacement() const
{
   return nullptr;
}
