// A small object tree for the object read tests, built once per process in
// the store of the test's server, with three users whose access lists see
// different parts of it:
//
//    Site Alpha (alias "north")          reader: read
//       rack-a1                          limited: read
//          web-01 (node 10.77.0.1)
//       db-01 (node 10.77.0.2)           name on map "database"
//       empty-shelf
//       vault                            reader: nothing; comments "vault secret"
//    Site Beta                           reader: read
//       edge-07 (node 10.77.0.3, zone 7)
//    ops board (dashboard showing db-01) reader, viewer: read
//    depth-0 .. depth-101 (a chain)      reader: read
//
// viewer may also read through a delegate everything below Site Alpha
// (delegated read), but reads nothing there itself; owner holds every
// right on every top object and so on everything.
#pragma once

#include "restapi-server-fixture.h"

#include <ovcore-classes-container.h>
#include <ovcore-classes-dashboard.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>

#include <algorithm>
#include <set>
#include <vector>

struct ObjectTree
{
   static constexpr int CHAIN_LENGTH = 102;
   static constexpr uint64_t ALL_OBJECT_RIGHTS = 0xFFFFFFFF;

   ApiUser reader, limited, viewer, owner;
   std::shared_ptr<Container> siteAlpha, rack, emptyShelf, vault, siteBeta;
   std::shared_ptr<Node> web, db, edge;
   std::shared_ptr<Dashboard> board;
   std::vector<std::shared_ptr<Container>> chain;
};

class ObjectTreeTest : public RestApiServerTest
{
 protected:
   static ObjectTree &tree()
   {
      static ObjectTree t;
      return t;
   }

   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      static bool built = false;
      if (built)
         return;
      built = true;
      ObjectTree &t = tree();
      t.reader = NewUser();
      t.limited = NewUser();
      t.viewer = NewUser();
      t.owner = NewUser();

      t.siteAlpha = insert(std::make_shared<Container>(L"Site Alpha"));
      t.siteAlpha->setAlias(L"north");
      t.rack = insert(std::make_shared<Container>(L"rack-a1"));
      t.web = insert(std::make_shared<Node>(L"web-01", InetAddress::parse("10.77.0.1"), 0));
      t.db = insert(std::make_shared<Node>(L"db-01", InetAddress::parse("10.77.0.2"), 0));
      t.db->setNameOnMap(L"database");
      t.emptyShelf = insert(std::make_shared<Container>(L"empty-shelf"));
      t.vault = insert(std::make_shared<Container>(L"vault"));
      t.vault->setComments(L"vault secret");
      t.siteBeta = insert(std::make_shared<Container>(L"Site Beta"));
      t.edge = insert(std::make_shared<Node>(L"edge-07", InetAddress::parse("10.77.0.3"), 7));
      link(t.siteAlpha, t.rack);
      link(t.rack, t.web);
      link(t.siteAlpha, t.db);
      link(t.siteAlpha, t.emptyShelf);
      link(t.siteAlpha, t.vault);
      link(t.siteBeta, t.edge);

      t.board = insert(std::make_shared<Dashboard>(L"ops board"));
      uuid guid;
      json_t *element = json_pack("{s:I}", "objectId", static_cast<json_int_t>(t.db->getId()));
      EXPECT_EQ(t.board->addElement(1, element, nullptr, 0, &guid), RCC_SUCCESS);

      for (int i = 0; i < ObjectTree::CHAIN_LENGTH; i++)
      {
         t.chain.push_back(insert(std::make_shared<Container>((L"depth-" + std::to_wstring(i)).c_str())));
         if (i > 0)
            link(t.chain[i - 1], t.chain[i]);
      }

      for (const std::shared_ptr<NetObj> &top : std::vector<std::shared_ptr<NetObj>>{t.siteAlpha, t.siteBeta, t.board, t.chain[0]})
      {
         top->setUserAccess(t.reader.id, OBJECT_ACCESS_READ);
         top->setUserAccess(t.owner.id, ObjectTree::ALL_OBJECT_RIGHTS);
      }
      t.vault->setUserAccess(t.reader.id, 0);
      t.rack->setUserAccess(t.limited.id, OBJECT_ACCESS_READ);
      t.board->setUserAccess(t.viewer.id, OBJECT_ACCESS_READ);
      t.siteAlpha->setUserAccess(t.viewer.id, OBJECT_ACCESS_DELEGATED_READ);
   }

   template <typename T> static std::shared_ptr<T> insert(std::shared_ptr<T> object)
   {
      NetObjInsert(object, true, false);
      return object;
   }

   static void link(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child)
   {
      EXPECT_TRUE(NetObj::linkObjects(parent, child));
   }

   static std::string path(const std::shared_ptr<NetObj> &object, const char *tail = "")
   {
      return "/v1/objects/" + std::to_string(object->getId()) + tail;
   }

   // The "id" members of an array's elements, sorted.
   static std::set<uint32_t> ids(json_t *array)
   {
      std::set<uint32_t> result;
      size_t index;
      json_t *element;
      json_array_foreach(array, index, element)
      {
         json_t *object = json_object_get(element, "object");
         result.insert(static_cast<uint32_t>(json_integer_value(json_object_get((object != nullptr) ? object : element, "id"))));
      }
      return result;
   }

   static std::set<uint32_t> ids(std::initializer_list<std::shared_ptr<NetObj>> objects)
   {
      std::set<uint32_t> result;
      for (const std::shared_ptr<NetObj> &object : objects)
         result.insert(object->getId());
      return result;
   }
};
