// The fixed roots of the object tree (network, services, templates, assets, maps, dashboards,
// business services): their identities, member rows, and which of them always show normal.
#include "ovcore-classes-roots.h"
#include "ovcore-objects-load-slots.h"

#include <ovtext.h>

// A root is created once per process with an identity that never changes,
// so it takes its GUID here rather than from the store's insert.
static void SetRootIdentity(uint32_t &id, uuid &guid, wchar_t *name, uint32_t rootId, const wchar_t *rootName)
{
   id = rootId;
   guid = uuid::generate();
   wcslcpy(name, rootName, NetObj::NAME_SIZE);
}

Network::Network()
{
   SetRootIdentity(id, guid, name, 1, L"Entire Network");
}

bool Network::loadFromDatabase(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   return loadCommonProperties(hdb, preparedStatements, true) && loadACLFromDB(hdb, preparedStatements);
}

UniversalRoot::UniversalRoot(uint32_t rootId, const wchar_t *rootName)
{
   SetRootIdentity(id, guid, name, rootId, rootName);
}

bool UniversalRoot::saveToDatabase(db_handle_t *hdb)
{
   return NetObj::saveToDatabase(hdb) &&
          (!isModified(CHANGE_RELATIONS) || saveChildIds(hdb, L"container_members", L"container_id", L"object_id"));
}

bool UniversalRoot::loadFromDatabase(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   return loadCommonProperties(hdb, preparedStatements, true) && loadACLFromDB(hdb, preparedStatements) &&
          loadChildIds(hdb, preparedStatements, LOAD_SLOT_CONTAINER_MEMBERS,
                       L"SELECT object_id FROM container_members WHERE container_id=?", &m_storedChildren);
}

void UniversalRoot::postLoad()
{
   NetObj::postLoad();
   linkChildren(&m_storedChildren);
}

ServiceRoot::ServiceRoot() : UniversalRoot(2, L"Infrastructure Services") {}

NormalStatusRoot::NormalStatusRoot(uint32_t rootId, const wchar_t *rootName) : UniversalRoot(rootId, rootName)
{
   m_status = STATUS_NORMAL;
}

void NormalStatusRoot::calculateCompoundStatus(bool)
{
   setCompoundStatus(STATUS_NORMAL);
}

TemplateRoot::TemplateRoot() : NormalStatusRoot(3, L"Templates") {}

AssetRoot::AssetRoot() : NormalStatusRoot(5, L"Assets") {}

NetworkMapRoot::NetworkMapRoot() : UniversalRoot(6, L"Network Maps")
{
   m_status = STATUS_NORMAL;
}

// A root without maps, or with maps of unknown status only, is shown as
// normal: unknown would suggest a fault that no map reports.
void NetworkMapRoot::calculateCompoundStatus(bool forcedRecalc)
{
   NetObj::calculateCompoundStatus(forcedRecalc);
   if (getStatus() == STATUS_UNKNOWN)
      setCompoundStatus(STATUS_NORMAL);
}

DashboardRoot::DashboardRoot() : NormalStatusRoot(7, L"Dashboards") {}

BusinessServiceRoot::BusinessServiceRoot() : NormalStatusRoot(9, L"Business Services") {}
