// The notifications benchmarks' nodes: each at an address of its own, given
// its access list before it enters the object store, as the store loads them.
#pragma once

#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-insert.h>
#include <ovcore-sessions.h>

#include <functional>
#include <memory>
#include <vector>

inline std::shared_ptr<Node> InsertBenchNode(int index, const std::function<void(Node *)> &grant)
{
   auto node = std::make_shared<Node>(String::format(L"node-%d", index), InetAddress(0x0A000001 + static_cast<uint32_t>(index)), 0);
   grant(node.get());
   NetObjInsert(node, true, false);
   return node;
}

// Nodes that users firstUser .. firstUser + users - 1 may read.
inline std::vector<std::shared_ptr<Node>> InsertReadableBenchNodes(int count, uint32_t firstUser, int users)
{
   std::vector<std::shared_ptr<Node>> nodes;
   for (int i = 0; i < count; i++)
      nodes.push_back(InsertBenchNode(i,
                                      [firstUser, users](Node *node)
                                      {
                                         for (int u = 0; u < users; u++)
                                            node->setUserAccess(firstUser + static_cast<uint32_t>(u), ACCESS_READ);
                                      }));
   return nodes;
}

inline int OpenClientSessions()
{
   int count = 0;
   EnumerateClientSessions([&count](ClientSession *) { count++; });
   return count;
}
