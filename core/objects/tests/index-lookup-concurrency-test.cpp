// Readers looking objects up by identifier, GUID, name and address while a
// writer inserts and deletes nodes and their interfaces. Run under
// ThreadSanitizer too.
#include "lookup-tree.h"

#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects-lookup.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
class IndexLookupConcurrencyTest : public testing::TestWithParam<bool>
{
 protected:
   void TearDown() override { ResetObjectStore(); }
};

constexpr int READERS = 4;
constexpr int STABLE_NODES = 200;
constexpr int ROUNDS = 1500;

std::wstring StableAddress(int n)
{
   return L"10.1." + std::to_wstring(n / 250) + L"." + std::to_wstring(n % 250 + 1);
}

std::wstring ChurnAddress(int n)
{
   return L"10.2." + std::to_wstring(n % 50) + L".1";
}
} // namespace

TEST_P(IndexLookupConcurrencyTest, ReadersAlwaysFindStableNodesAndNeverAWrongOne)
{
   SetServerFlag(AF_ENABLE_ZONING, GetParam());
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   // The zone must be there before the nodes, or their addresses could not be indexed when zoning
   // is on.
   Insert(std::make_shared<Zone>(0, L"default"));
   // The vector is filled before the first reader starts and not changed afterwards, so the
   // readers share it without a lock.
   std::vector<std::shared_ptr<Node>> stable;
   for (int n = 0; n < STABLE_NODES; n++)
      stable.push_back(Insert(std::make_shared<Node>((L"stable-" + std::to_wstring(n)).c_str(), Address(StableAddress(n).c_str()), 0)));

   std::atomic<bool> done{false};
   // The readers count their failures here, and the main thread checks the sum once after they
   // have all been joined.
   std::atomic<int> failures{0};
   std::vector<std::thread> readers;
   for (int r = 0; r < READERS; r++)
      readers.emplace_back(
          [&, r]
          {
             for (int i = r; !done.load(); i++)
             {
                const std::shared_ptr<Node> &node = stable[i % STABLE_NODES];
                bool ok = FindObjectById(node->getId(), OBJECT_NODE) == node && FindObjectByGUID(node->getGuid()) == node &&
                          FindNodeByIP(0, Address(StableAddress(i % STABLE_NODES).c_str())) == node;
                if (i % 16 == 0)
                   ok = ok && FindObjectByName(node->getName(), OBJECT_NODE) == node;
                // A churned node may or may not be there, but what is found is right.
                std::shared_ptr<Node> churned = FindNodeByIP(0, Address(ChurnAddress(i).c_str()));
                // The shared pointer keeps the node alive during this check even if the writer
                // removes it from the indexes meanwhile.
                if (churned != nullptr && !churned->getPrimaryIpAddress().equals(Address(ChurnAddress(i).c_str())))
                   ok = false;
                if (!ok)
                   failures++;
             }
          });

   for (int round = 0; round < ROUNDS; round++)
   {
      auto node = Insert(std::make_shared<Node>(L"churn", Address(ChurnAddress(round).c_str()), 0));
      auto iface = std::make_shared<Interface>(L"eth0", node->getId(), 0);
      iface->addIpAddress(Address((L"10.3." + std::to_wstring(round % 50) + L".1").c_str()));
      Insert(iface);
      NetObjDeleteFromIndexes(*iface);
      NetObjDeleteFromIndexes(*node);
      // NetObjDeleteFromIndexes leaves the identifier index alone, so both objects are removed
      // from it here; otherwise they would pile up over the 1500 rounds.
      g_idxObjectById.remove(iface->getId());
      g_idxObjectById.remove(node->getId());
   }
   done = true;
   // The readers use local variables of this function by reference, so they must end before it
   // returns.
   for (std::thread &t : readers)
      t.join();
   EXPECT_EQ(failures.load(), 0);
   EXPECT_EQ(g_idxNodeById.size(), static_cast<uint64_t>(STABLE_NODES));
}

INSTANTIATE_TEST_SUITE_P(Zoning, IndexLookupConcurrencyTest, testing::Bool(), ZoningName);
