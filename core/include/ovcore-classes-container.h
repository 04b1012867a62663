// A container: a folder of objects that an administrator arranges; it has
// no data of its own. It keeps its members' identifiers ("container_members")
// and links them again after the tree load.
#pragma once

#include "ovcore-classes-autobind.h"
#include "ovcore-netobj.h"

class Container : public NetObj, public AutoBindTarget
{
 public:
   Container();
   explicit Container(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_CONTAINER; }
   bool isContainerObject() const override { return true; }

   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   void postLoad() override;

 private:
   // Members read by the load, linked by postLoad.
   IntegerArray<uint32_t> m_storedMembers;
};
