// The notifications benchmark's nodes: each at an address of its own, given
// its access list before it enters the object store, as the store loads them.
#pragma once

#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>

#include <functional>
#include <memory>

inline std::shared_ptr<Node> InsertBenchNode(int index, const std::function<void(Node *)> &grant)
{
   auto node = std::make_shared<Node>(String::format(L"node-%d", index), InetAddress(0x0A000001 + static_cast<uint32_t>(index)), 0);
   grant(node.get());
   NetObjInsert(node, true, false);
   return node;
}
