// Correlation as sequences of events on a small object store: each case
// sets the scene, then posts events in order and checks the root each one
// gets.
#include "event-correlation.h"
#include "kernel/config-internal.h"
#include "lookup-tree.h"

#include <ovcore-events-codes.h>
#include <ovcore-events-event.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Lets a scene put a node straight into a state, with no poll needed to bring it there.
class StateNode : public Node
{
 public:
   using Node::Node;
   // Replaces the whole state and does not add to it, so bits that belong together must be passed
   // in one call, as the network path case does.
   void setStateBits(uint32_t state) { m_state = state; }
};

// One event to post and the root it must get; an expected root of 0 means that no cause was found.
struct Step
{
   uint32_t code;
   uint32_t source;
   std::vector<std::pair<std::string, std::string>> parameters;
   uint64_t expectedRoot;
   // Seconds added to the current time. The default of 1 dates an event after the scene that was
   // just set up, while -100 in the maintenance case dates it before the maintenance began.
   int64_t timestampOffset = 1;
};

class Correlation : public testing::Test
{
 public:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ConfigCache().store(L"DBWriter.MaxQueueSize", L"0");
      // Topology correlation is on for each case; the one that turns it off relies on the next
      // SetUp to restore it.
      ConfigCache().store(L"Events.Correlation.TopologyBased", L"1");
      node = Insert(std::make_shared<StateNode>(L"node", Address(L"10.9.0.1"), 0));
      proxy = Insert(std::make_shared<StateNode>(L"proxy", Address(L"10.9.0.2"), 0));
      proxy->setCapabilities(NC_IS_NATIVE_AGENT);
      accessPoint = Insert(std::make_shared<AccessPoint>(L"ap", 1, MacAddress()));
      // This makes the node the controller of the access point, the link through which a node's
      // failure can explain SYS_AP_DOWN.
      accessPoint->attachToDomain(0, node->getId());
   }
   void TearDown() override
   {
      // Some scenes set this server flag, which is not part of the object store and would
      // otherwise reach the next case.
      ClearServerFlag(AF_NO_NETWORK_CONNECTIVITY);
      ResetObjectStore();
   }

   // Builds the event from JSON because that lets the test choose its ID and timestamp, then
   // returns the root that correlation wrote into it. The event is destroyed on return, so later
   // steps depend only on what correlation itself remembered.
   uint64_t post(const Step &step)
   {
      json_t *parameters = json_array();
      for (const auto &p : step.parameters)
         json_array_append_new(parameters, json_pack("{s:s,s:s}", "name", p.first.c_str(), "value", p.second.c_str()));
      // The "o" format hands the parameters array over to the new object, so releasing json
      // releases both.
      json_t *json = json_pack("{s:I,s:I,s:i,s:s,s:I,s:i,s:i,s:i,s:i,s:s,s:o,s:[]}", "id", static_cast<json_int_t>(++m_lastEventId),
                               "rootId", json_int_t(0), "code", step.code, "name", "TEST", "timestamp",
                               static_cast<json_int_t>(time(nullptr) + step.timestampOffset), "source", step.source, "zone", 0, "dci", 0,
                               "severity", 0, "message", "", "parameters", parameters, "tags");
      std::unique_ptr<Event> event(Event::createFromJson(json));
      json_decref(json);
      CorrelateEvent(event.get());
      return event->getRootId();
   }

   // The ID the next posted event gets.
   uint64_t nextId() const { return m_lastEventId + 1; }

   std::shared_ptr<StateNode> node, proxy;
   std::shared_ptr<AccessPoint> accessPoint;
   // The first event gets 101. SetUp does not reset the counter, so IDs keep rising from case to
   // case and expected roots must be taken from nextId(), not written as numbers.
   uint64_t m_lastEventId = 100;
};

TEST_F(Correlation, SymptomsGetTheEventOfTheirCause)
{
   const char *NODE_UNREACHABLE_REASON = "reasonCode";
   // Scene and steps are functions because the object IDs and the next event ID are known only
   // once SetUp has run for that case.
   struct Case
   {
      const char *name;
      std::function<void(Correlation &)> scene;
      std::function<std::vector<Step>(Correlation &)> steps;
   } cases[] = {
       {"maintenance", [](Correlation &t) { t.node->updateMaintenanceEventId(900); },
        [](Correlation &t)
        {
           // The root 900 is the maintenance event's ID, well above the IDs posted here, which end
           // at 129. Adding the node, leaving maintenance and an event older than the maintenance
           // all stay without a root.
           uint32_t n = t.node->getId();
           return std::vector<Step>{{SYS_SERVICE_DOWN, n, {}, 900},
                                    {SYS_NODE_ADDED, n, {}, 0},
                                    {SYS_MAINTENANCE_MODE_LEFT, n, {}, 0},
                                    {SYS_SERVICE_DOWN, n, {}, 0, -100}};
        }},
       {"node down", [](Correlation &t) { t.node->setStateBits(DCSF_UNREACHABLE); },
        [](Correlation &t)
        {
           uint32_t n = t.node->getId();
           // Read before anything is posted, so it is the ID of the first step. The state bit
           // stays set throughout, so the last 0 shows that SYS_NODE_UP alone ends the
           // correlation.
           uint64_t down = t.nextId();
           return std::vector<Step>{{SYS_NODE_DOWN, n, {}, 0},
                                    {SYS_SERVICE_DOWN, n, {}, down},
                                    {SYS_AGENT_UNREACHABLE, n, {}, down},
                                    {SYS_NODE_UP, n, {}, 0},
                                    {SYS_SERVICE_DOWN, n, {}, 0}};
        }},
       {"node down without topology correlation",
        [](Correlation &t)
        {
           ConfigCache().store(L"Events.Correlation.TopologyBased", L"0");
           SetServerFlag(AF_NO_NETWORK_CONNECTIVITY);
           t.node->setStateBits(DCSF_UNREACHABLE);
        },
        [](Correlation &t)
        {
           uint32_t n = t.node->getId();
           // The node's down event is the second step, hence the + 1. With topology correlation
           // off, the lost network no longer explains it, but it still explains the service on the
           // same node.
           uint64_t down = t.nextId() + 1;
           return std::vector<Step>{{SYS_NETWORK_CONNECTION_LOST, n, {}, 0}, {SYS_NODE_DOWN, n, {}, 0}, {SYS_SERVICE_DOWN, n, {}, down}};
        }},
       {"proxy down",
        [](Correlation &t)
        {
           t.proxy->setStateBits(NSF_AGENT_UNREACHABLE);
           // The SNMP failure can be traced to the proxy only through this setting; the router
           // case leaves it out, and there the same event gets no root.
           t.node->setProxy(ProxyKind::SNMP, t.proxy->getId());
        },
        [NODE_UNREACHABLE_REASON](Correlation &t)
        {
           uint32_t n = t.node->getId(), p = t.proxy->getId();
           uint64_t agentDown = t.nextId();
           std::string proxyId = std::to_string(p);
           return std::vector<Step>{
               {SYS_AGENT_UNREACHABLE, p, {}, 0},
               {SYS_SNMP_UNREACHABLE, n, {}, agentDown},
               {SYS_NODE_UNREACHABLE, n, {{NODE_UNREACHABLE_REASON, "5"}, {"reason", "x"}, {"rootCauseNodeId", proxyId}}, agentDown},
               {SYS_AGENT_OK, p, {}, 0},
               {SYS_SNMP_UNREACHABLE, n, {}, 0}};
        }},
       {"router down", [](Correlation &t) { t.proxy->setStateBits(DCSF_UNREACHABLE); },
        [NODE_UNREACHABLE_REASON](Correlation &t)
        {
           uint32_t n = t.node->getId(), p = t.proxy->getId();
           // Only rootCauseNodeId links the two nodes here. Reason code "0x1" must be read as
           // hexadecimal to match, and code "3" gets no root although it names the same node.
           uint64_t routerDown = t.nextId();
           std::string proxyId = std::to_string(p);
           return std::vector<Step>{
               {SYS_NODE_DOWN, p, {}, 0},
               {SYS_NODE_UNREACHABLE, n, {{NODE_UNREACHABLE_REASON, "0x1"}, {"reason", "x"}, {"rootCauseNodeId", proxyId}}, routerDown},
               {SYS_NODE_UNREACHABLE, n, {{NODE_UNREACHABLE_REASON, "3"}, {"reason", "x"}, {"rootCauseNodeId", proxyId}}, 0},
               {SYS_SNMP_UNREACHABLE, n, {}, 0}};
        }},
       {"network lost", [](Correlation &) { SetServerFlag(AF_NO_NETWORK_CONNECTIVITY); },
        [NODE_UNREACHABLE_REASON](Correlation &t)
        {
           uint32_t n = t.node->getId(), p = t.proxy->getId();
           // The loss is posted on the proxy, yet it becomes the root for the node and the access
           // point too, so it applies to the whole server and not to one source.
           uint64_t lost = t.nextId();
           return std::vector<Step>{{SYS_NETWORK_CONNECTION_LOST, p, {}, 0},
                                    {SYS_NODE_DOWN, n, {}, lost},
                                    {SYS_NODE_UNREACHABLE, n, {{NODE_UNREACHABLE_REASON, "9"}}, lost},
                                    {SYS_AP_DOWN, t.accessPoint->getId(), {}, lost}};
        }},
       {"controller down", [](Correlation &t) { t.node->setStateBits(DCSF_UNREACHABLE); },
        [](Correlation &t)
        {
           uint32_t n = t.node->getId(), ap = t.accessPoint->getId();
           uint64_t down = t.nextId();
           return std::vector<Step>{{SYS_NODE_DOWN, n, {}, 0}, {SYS_AP_DOWN, ap, {}, down}};
        }},
       {"controller behind a network path problem",
        [](Correlation &t) { t.node->setStateBits(DCSF_UNREACHABLE | DCSF_NETWORK_PATH_PROBLEM); },
        [](Correlation &t)
        {
           uint32_t n = t.node->getId(), ap = t.accessPoint->getId();
           // The events are those of the case above; the extra state bit alone keeps the
           // controller's failure from becoming the access point's root.
           return std::vector<Step>{{SYS_NODE_DOWN, n, {}, 0}, {SYS_AP_DOWN, ap, {}, 0}};
        }},
   };
   for (const Case &c : cases)
   {
      // The framework has already called SetUp once, so each round tears down first and then
      // starts from a new store. The framework's own TearDown cleans up after the last case.
      TearDown();
      SetUp();
      c.scene(*this);
      int position = 0;
      for (const Step &step : c.steps(*this))
         EXPECT_EQ(step.expectedRoot, post(step)) << c.name << ", event " << ++position << " (code " << step.code << ")";
   }
}

} // namespace
