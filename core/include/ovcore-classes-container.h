// Plain grouping objects: an abstract container is a folder of objects
// with no data of its own. It keeps its class ("object_containers") and
// its members' identifiers ("container_members") and links the members
// again after the tree load. A container is the folder an administrator
// arranges, filled by hand or by its filter.
#pragma once

#include "ovcore-classes-autobind.h"
#include "ovcore-netobj.h"

class AbstractContainer : public NetObj
{
 public:
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   void postLoad() override;

 protected:
   AbstractContainer() = default;
   explicit AbstractContainer(const wchar_t *name);

 private:
   // Members read by the load, linked by postLoad.
   IntegerArray<uint32_t> m_storedMembers;
};

class Container : public AbstractContainer, public AutoBindTarget
{
 public:
   Container();
   explicit Container(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_CONTAINER; }
   bool isContainerObject() const override { return true; }
};
