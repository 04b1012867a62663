// A node's trap flood check through windows of traps, one check a window:
// when a flood starts and ends, which traps pass, which events are posted.
#include "lookup-tree.h"
#include "wait-for-events.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-events-codes.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects.h>

#include <gtest/gtest.h>

namespace
{
// Feeds a node's SNMP trap counter table rows of windows and runs one flood check per window,
// comparing the answer, the node's flood state bit and the event posted. Each case gets a new node
// and sets the global limits first, since the check reads them. The loop keeps its own count of
// traps not yet compared, which is what an event must report. The globals go back to 0 and 15 at
// the end.
class FloodTestNode : public Node
{
 public:
   using Node::Node;
   // As a node saved in flood state comes back after a restart.
   void setFloodState() { m_state |= NSF_SNMP_TRAP_FLOOD; }
};

struct Window
{
   uint32_t traps;  // received since the check before
   bool sameSecond; // checked in the second of the check before
   bool processed;
   uint32_t event; // 0: none
};

const uint32_t DETECTED = SYS_SNMP_TRAP_FLOOD_DETECTED;
const uint32_t ENDED = SYS_SNMP_TRAP_FLOOD_ENDED;
} // namespace

TEST(SnmpTrapFloodTest, WindowsOfTrapsStartAndEndFloodsAsTheLimitsSay)
{
   // With a duration of 2 and one second between checks, the first busy check is second 1, so the
   // flood is detected on the check of second 3, the third window.
   const struct
   {
      const char *name;
      uint32_t threshold;
      uint32_t duration;
      bool savedInFlood;
      std::vector<Window> windows;
   } cases[] = {
       {"detection off", 0, 0, false, {{5000, false, true, 0}, {5000, false, true, 0}}},
       {"flood on the check after the duration, ended by a quiet one",
        100,
        2,
        false,
        {{150, false, true, 0}, {150, false, true, 0}, {150, false, false, DETECTED}, {150, false, false, 0}, {10, false, true, ENDED}}},
       {"the threshold itself is quiet", 100, 0, false, {{100, false, true, 0}, {101, false, false, DETECTED}, {100, false, true, ENDED}}},
       {"a busy run too short for a flood ends with the end event",
        100,
        2,
        false,
        {{150, false, true, 0}, {10, false, true, ENDED}, {10, false, true, 0}, {150, false, true, 0}, {150, false, true, 0}, {150, false, false, DETECTED}}},
       {"a second check in the same second counts nothing",
        100,
        0,
        false,
        {{150, false, false, DETECTED}, {5, true, false, 0}, {0, false, true, ENDED}}},
       {"a flood saved before a restart ends on the first quiet check", 100, 15, true, {{3, false, true, ENDED}}},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      g_snmpTrapRateLimitThreshold = c.threshold;
      g_snmpTrapRateLimitDuration = c.duration;
      auto node = Insert(std::make_shared<FloodTestNode>(L"flooder", Address(L"10.3.3.3"), 0));
      if (c.savedInFlood)
         node->setFloodState();
      // Anything queued while the node was set up would otherwise be taken for the first window's
      // event.
      DropQueuedEvents();
      time_t now = 1700000000;
      uint32_t uncompared = 0; // traps no check has compared yet
      for (size_t i = 0; i < c.windows.size(); i++)
      {
         const Window &w = c.windows[i];
         SCOPED_TRACE("window " + std::to_string(i + 1));
         for (uint32_t t = 0; t < w.traps; t++)
            node->incSnmpTrapCount();
         uncompared += w.traps;
         // Taken before the reset below. In the same-second case the 5 traps of window 2 stay
         // uncompared, so window 3, with none of its own, must report 5 in its end event.
         uint32_t compared = uncompared;
         if (!w.sameSecond)
         {
            now++;
            uncompared = 0;
         }
         EXPECT_EQ(node->checkTrapShouldBeProcessed(now), w.processed);
         EXPECT_EQ((node->getState() & NSF_SNMP_TRAP_FLOOD) == 0, w.processed);
         // A window without an event does not wait, so one posted late shows up in a later window
         // or in the 200 ms wait after the loop.
         std::vector<std::unique_ptr<Event>> events = WaitForEvents(1, (w.event != 0) ? 3000 : 0);
         ASSERT_EQ(events.size(), (w.event != 0) ? 1u : 0u);
         if (w.event == 0)
            continue;
         EXPECT_EQ(events[0]->getCode(), w.event);
         EXPECT_EQ(events[0]->getSourceId(), node->getId());
         EXPECT_EQ(EventParameter(*events[0], L"snmpTrapsPerSecond"), std::to_wstring(compared));
         EXPECT_EQ(EventParameter(*events[0], L"duration"), std::to_wstring(c.duration));
         EXPECT_EQ(EventParameter(*events[0], L"threshold"), std::to_wstring(c.threshold));
      }
      EXPECT_TRUE(WaitForEvents(1, 200).empty());
      ResetObjectStore();
   }
   g_snmpTrapRateLimitThreshold = 0;
   g_snmpTrapRateLimitDuration = 15;
}
