// Creations whose identifier the database refuses (its group's high-water
// mark cannot be stored) fail with their usual failure, keep nothing under
// identifier 0 in memory or in the database, and succeed once the database
// takes the mark again. Over a real client connection where a client asks,
// by a direct call where the server itself creates.
#include "object-session-fixture.h"
#include "refused-writes.h"

#include <ovcore-classes-roots.h>
#include <ovcore-classes-template.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-config-tools-geo-areas.h>
#include <ovcore-events-incidents.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-objects-categories.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-memory.h>
#include <ovcore-security-system-rights.h>

namespace
{
bool NoneStored(const wchar_t *countQuery)
{
   return QueryCommittedValue(countQuery) == L"0";
}

OVCPMessage NamedRequest(uint32_t nameField, const wchar_t *name)
{
   OVCPMessage msg(CMD_REQUEST_COMPLETED, 0);
   msg.setField(nameField, name);
   return msg;
}

// What one kind of creation answers, and whether anything of it stands
// under identifier 0 afterwards.
struct RefusedCreationCase
{
   const char *name;
   std::function<uint32_t()> create;
   std::function<bool()> nothingUnderZero;
};
} // namespace

class RefusedIdentifiersTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      uint32_t userId = NewUser(L"creator");
      g_infrastructureServiceRoot->setUserAccess(userId, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_CREATE);
      itemOwner = MakeObject<Template>(L"item owner");
      ASSERT_TRUE(NetObjInsert(itemOwner, true, false));
      NetObj::linkObjects(g_templateRoot, itemOwner);
      itemOwner->setUserAccess(userId, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
      creator = &connectAs(userId, SYSTEM_ACCESS_EDIT_EVENT_DB | SYSTEM_ACCESS_MANAGE_TOOLS);
   }

   // Each group's next identifier needs a new block, whose mark the
   // database is then asked to store: as after a start. The counters only
   // grow, so the identifiers the other tests of the program took stay
   // taken.
   static void DropReservedBlocks() { ASSERT_TRUE(InitIdTable()); }

   std::vector<RefusedCreationCase> cases()
   {
      return {
          {"an object",
           [this]
           {
              return creator->rcc(CMD_CREATE_OBJECT, 0,
                                  [](OVCPMessage &msg)
                                  {
                                     msg.setField(VID_OBJECT_CLASS, static_cast<uint16_t>(OBJECT_CONTAINER));
                                     msg.setField(VID_OBJECT_NAME, L"refused container");
                                     msg.setField(VID_PARENT_ID, g_infrastructureServiceRoot->getId());
                                  });
           },
           [] { return (FindObjectById(0) == nullptr) && NoneStored(L"SELECT COUNT(*) FROM object_properties WHERE object_id=0"); }},
          {"an item",
           [this]
           {
              return creator->rcc(CMD_MODIFY_NODE_DCI, itemOwner->getId(),
                                  [](OVCPMessage &msg)
                                  {
                                     msg.setField(VID_DCOBJECT_TYPE, static_cast<int16_t>(DCO_TYPE_ITEM));
                                     msg.setField(VID_DCI_ID, static_cast<uint32_t>(0));
                                  });
           },
           [this] { return (itemOwner->getDCObjectById(0, 0) == nullptr) && NoneStored(L"SELECT COUNT(*) FROM items WHERE item_id=0"); }},
          {"an event code", [this] { return creator->rcc(CMD_GENERATE_EVENT_CODE, 0); }, [] { return true; }},
          {"an object tool identifier", [this] { return creator->rcc(CMD_GENERATE_OBJECT_TOOL_ID, 0); }, [] { return true; }},
          {"an incident comment",
           [this]
           {
              uint32_t commentId = 0;
              return SaveIncidentComment(1, L"refused comment", creator->userId, false, &commentId) ? RCC_SUCCESS : RCC_DB_FAILURE;
           },
           [] { return NoneStored(L"SELECT COUNT(*) FROM incident_comments WHERE id=0"); }},
          {"an object category",
           []
           {
              uint32_t categoryId = 0;
              return ModifyObjectCategory(NamedRequest(VID_NAME, L"refused category"), &categoryId);
           },
           [] { return NoneStored(L"SELECT COUNT(*) FROM object_categories WHERE id=0"); }},
          {"a geographic area",
           []
           {
              uint32_t areaId = 0;
              return ModifyGeoAreaFromMessage(NamedRequest(VID_NAME, L"refused area"), &areaId);
           },
           [] { return NoneStored(L"SELECT COUNT(*) FROM geo_areas WHERE id=0"); }},
      };
   }

   std::shared_ptr<Template> itemOwner;
   LoggedInClient *creator = nullptr;
};

TEST_F(RefusedIdentifiersTest, ACreationWithoutAnIdentifierFailsAndLeavesNothingUnderZero)
{
   std::vector<RefusedCreationCase> creations = cases();
   {
      RefusedIdMarks refused;
      for (const RefusedCreationCase &c : creations)
      {
         SCOPED_TRACE(c.name);
         DropReservedBlocks();
         EXPECT_EQ(c.create(), RCC_DB_FAILURE);
         EXPECT_TRUE(c.nothingUnderZero());
      }
   }
   for (const RefusedCreationCase &c : creations)
   {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(c.create(), RCC_SUCCESS);
      EXPECT_TRUE(c.nothingUnderZero());
   }
}
