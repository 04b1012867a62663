// UN-2: the full object synchronisation of sessions that log in at once,
// beside the same objects encoded once and posted once to each session.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Node;

struct FullSyncOptions
{
   int runs = 5;
   int sessions = 50;
   int objects = 100000;
   int threads = 6;      // the driver's reading threads
   int lateLoginRate = 20; // clients a second logging in meanwhile
};

// Completes the nodes to that many objects, readable by the users it makes,
// runs both paths by turns on the server's client port and prints each run
// and the medians; false when the users or a run could not be set up.
bool RunFullSync(uint16_t port, const FullSyncOptions &options, std::vector<std::shared_ptr<Node>> *nodes);
