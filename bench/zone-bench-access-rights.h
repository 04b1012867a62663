// Access checks through NetObj::checkAccessRights on 10,000 objects for 50
// users in 20 nested groups, each pass over every user and object, beside
// a direct lookup of a user's own entry in 10,000 access lists of 50
// entries (the shape of the filled caches), in the same iteration:
//   cold    the inherited caches cleared first, so each check climbs to the
//           parents and asks group membership
//   cached  the same checks again, answered from the caches (goal: within
//           3x the direct lookup's time)
// The tree: a root granting read to the outermost group, 20 branches each
// granting modify to one group of the chain, 500 leaves per branch without
// entries. Group k + 1 is a member of group k; user u of group u mod 20.
#pragma once

#include "netobj-test-object.h"

#include <ovcore-objects-access-list.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-objects-classes.h>
#include <ovcore-security-users.h>

#include <benchmark/benchmark.h>
#include <ovstring.h>

#include <chrono>
#include <memory>
#include <vector>

constexpr int RIGHTS_USERS = 50;
constexpr int RIGHTS_GROUPS = 20;
constexpr int RIGHTS_BRANCHES = 20;
constexpr int RIGHTS_LEAVES_PER_BRANCH = 500;

struct RightsTree
{
   std::vector<uint32_t> users;
   std::vector<uint32_t> groups; // outermost first
   std::shared_ptr<NetObj> root;
   std::vector<std::shared_ptr<NetObj>> leaves;
   std::vector<std::unique_ptr<AccessList>> directLists;

   RightsTree()
   {
      uint32_t nextObjectId = 0x70000000;
      for (int k = 0; k < RIGHTS_GROUPS; k++)
      {
         groups.push_back(createUser(String::format(L"bench-group-%d", k), true));
         if (k > 0)
            UpdateUserGroupMembership(groups[k], 1, &groups[k - 1]);
      }
      for (int u = 0; u < RIGHTS_USERS; u++)
      {
         users.push_back(createUser(String::format(L"bench-user-%d", u), false));
         UpdateUserGroupMembership(users[u], 1, &groups[u % RIGHTS_GROUPS]);
      }

      root = std::make_shared<TestObject>(nextObjectId++, L"root", OBJECT_CONTAINER);
      root->setUserAccess(groups[0], ACCESS_READ);
      for (int b = 0; b < RIGHTS_BRANCHES; b++)
      {
         auto branch = std::make_shared<TestObject>(nextObjectId++, L"branch", OBJECT_CONTAINER);
         branch->setUserAccess(groups[b % RIGHTS_GROUPS], ACCESS_MODIFY);
         NetObj::linkObjects(root, branch);
         for (int l = 0; l < RIGHTS_LEAVES_PER_BRANCH; l++)
         {
            leaves.push_back(std::make_shared<TestObject>(nextObjectId++, L"leaf", OBJECT_CONTAINER));
            NetObj::linkObjects(branch, leaves.back());
         }
      }

      for (size_t i = 0; i < leaves.size(); i++)
      {
         directLists.push_back(std::make_unique<AccessList>());
         for (uint32_t user : users)
            directLists.back()->addElement(user, ACCESS_READ, false);
      }
   }

   static uint32_t createUser(const String &name, bool isGroup)
   {
      uint32_t id = 0;
      CreateNewUser(name, isGroup, &id);
      return id;
   }
};

static RightsTree &TheRightsTree()
{
   static RightsTree tree;
   return tree;
}

// Seconds for one pass of the check over every user and every object.
template <typename Check> static double TimedPass(const RightsTree &tree, Check check)
{
   auto start = std::chrono::steady_clock::now();
   for (uint32_t user : tree.users)
      for (size_t i = 0; i < tree.leaves.size(); i++)
         benchmark::DoNotOptimize(check(user, i));
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

static void AccessRightsCheck(benchmark::State &state)
{
   RightsTree &tree = TheRightsTree();
   double cold = 0, cached = 0, direct = 0;
   for (auto _ : state)
   {
      tree.root->clearInheritedAccessCache();
      auto viaObject = [&](uint32_t user, size_t i) { return tree.leaves[i]->checkAccessRights(user, ACCESS_READ); };
      cold += TimedPass(tree, viaObject);
      cached += TimedPass(tree, viaObject);
      direct += TimedPass(tree,
                          [&](uint32_t user, size_t i)
                          {
                             uint64_t rights;
                             return tree.directLists[i]->getUserRights(user, &rights) && (rights & ACCESS_READ) == ACCESS_READ;
                          });
   }
   double checks = static_cast<double>(state.iterations()) * tree.users.size() * tree.leaves.size();
   state.counters["cold_ns"] = cold * 1e9 / checks;
   state.counters["cached_ns"] = cached * 1e9 / checks;
   state.counters["direct_ns"] = direct * 1e9 / checks;
   state.counters["cached_to_direct"] = cached / direct;
}

BENCHMARK(AccessRightsCheck)->Iterations(5)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
