// The deletion of a node found to duplicate another one.
//
// Thread-safety: the task runs on the poller thread pool.
#pragma once

#include <memory>
#include <ovstring.h>

class Node;

// SYS_DUPLICATE_NODE_DELETED, deletes the duplicate and refreshes the kept
// node's index entries. Takes the task and frees it.
struct DuplicateNodeDeletionTask
{
   std::shared_ptr<Node> originalNode;
   std::shared_ptr<Node> duplicateNode;
   String reason;
};
void DeleteDuplicateNode(DuplicateNodeDeletionTask *task);
