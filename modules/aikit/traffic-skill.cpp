// The function table of the "traffic-analysis" skill, in the order the
// model sees it. Every function only reads, so the chats the server starts
// on its own may call them all.
#include "registration.h"
#include "traffic.h"

namespace
{
// Builds the descriptors of the traffic functions, each tying a name and a description to its
// parameters and its handler. Small helpers make the parameters that several entries share. No
// handler runs here, but the parameter names are the keys the handlers look up in their JSON
// arguments, so both sides have to change together. Once the list is built, one loop sets the
// background flag on its entries.
AssistantFunctionParameter NodeParameter()
{
   return {"object", "name or ID of a node (mandatory)"};
}

// ResolveObservationPointArgument looks the point up under this same key, "point", and the
// functions that take this parameter refuse the call when nothing is found.
AssistantFunctionParameter PointParameter()
{
   return {"point", "name or ID of an observation point (mandatory)"};
}

// Shares the key "point" with the mandatory form, but GetNodeHostTable tests whether it is present
// first. Left out, the answer has one element per host record of the node; given but not found,
// the whole call is refused rather than widened to all points.
AssistantFunctionParameter SeeingPointParameter()
{
   return {"point", "optional name or ID of an observation point when the node is seen by several"};
}

// The caller supplies the text because each function counts something else: peers, applications,
// classes or hosts. The default of 50 named in those texts is the one ReadTrafficLimit applies, so
// a change there has to be repeated in each of them.
AssistantFunctionParameter LimitParameter(const char *description)
{
   // The third member gives the argument's type; parameters that leave it out rely on the default
   // of AssistantFunctionParameter.
   return {"limit", description, "integer"};
}
} // namespace

std::vector<AssistantFunction> TrafficAnalysisFunctions()
{
   // Names are also used outside this table: the note in F_GetNodeTrafficContext sends the model
   // to "get-observation-points" by its text, so a rename has to reach that string too. The peers
   // entry says its limit holds per observation point, because GetNodeHostTable applies it to each
   // host record: a limit of 50 on a node with three records can return 150 peers.
   std::vector<AssistantFunction> functions = {
       SkillFunction("get-traffic-observers",
                     "List configured traffic observers (traffic analyzer instances) with connection state, backend product and version, "
                     "and supported capabilities. Call this first to check whether traffic data is available at all.",
                     {}, F_GetTrafficObservers),
       SkillFunction("get-observation-points",
                     "List observation points (monitored interfaces or segments of a traffic analyzer) with state, scope, local networks, "
                     "sampling rate, and number of matched nodes.",
                     {{"observer", "optional name or ID of a traffic observer to restrict the list"}}, F_GetObservationPoints),
       SkillFunction(
           "get-node-traffic-context",
           "Check whether a node is seen by any observation point and return current host-level traffic counters (bytes, "
           "packets, active flows, TCP retransmits, backend alerts) from each point that observes it. Use this as the entry point "
           "when investigating a node.",
           {NodeParameter()}, F_GetNodeTrafficContext),
       SkillFunction(
           "get-node-traffic-peers",
           "Get hosts the node is currently communicating with (conversation peers), with role (client or server), bytes sent "
           "and received, and flow count. Peers that are monitored nodes are annotated with node ID and name. Returns most active "
           "peers first.",
           {NodeParameter(), SeeingPointParameter(),
            LimitParameter("maximum number of peers to return per observation point (default 50)")},
           F_GetNodeTrafficPeers),
       SkillFunction("get-node-traffic-l7-breakdown",
                     "Get per-application (layer 7 protocol) breakdown of the node's traffic: bytes sent and received, packets, and flows "
                     "per detected application.",
                     {NodeParameter(), SeeingPointParameter(), LimitParameter("maximum number of applications to return (default 50)")},
                     F_GetNodeTrafficL7Breakdown),
       SkillFunction(
           "get-observation-point-statistics",
           "Get current aggregate statistics of an observation point: throughput in and out, cumulative bytes and packets, active "
           "hosts and flows, dropped packets, and TCP retransmits.",
           {PointParameter()}, F_GetObservationPointStatistics),
       SkillFunction("get-observation-point-top-talkers",
                     "Get hosts generating most traffic on an observation point. Hosts that are monitored nodes are annotated with node ID "
                     "and name.",
                     {PointParameter(), LimitParameter("maximum number of hosts to return (default 50)")}, F_GetObservationPointTopTalkers),
       SkillFunction("get-observation-point-l7-breakdown",
                     "Get per-application (layer 7 protocol) traffic breakdown for the whole observation point.",
                     {PointParameter(), LimitParameter("maximum number of applications to return (default 50)")},
                     F_GetObservationPointL7Breakdown),
       SkillFunction("get-observation-point-dscp-breakdown", "Get traffic breakdown by DSCP (QoS) class for an observation point.",
                     {PointParameter(), LimitParameter("maximum number of classes to return (default 50)")},
                     F_GetObservationPointDSCPBreakdown),
       SkillFunction("get-observation-point-active-hosts",
                     "List hosts currently active on an observation point with IP, VLAN, MAC, name, first and last seen time, and the "
                     "matched Orvane node if any. Use the filter to narrow large host sets; unmatched hosts are devices seen on the wire "
                     "that are not monitored by Orvane.",
                     {PointParameter(),
                      {"filter", "optional IP address, CIDR subnet, or substring of host or node name"},
                      {"unmatched_only", "set to true to return only hosts not matched to any monitored node", "boolean"},
                      LimitParameter("maximum number of hosts to return (default 50)")},
                     F_GetObservationPointActiveHosts),
   };
   // The reference matters, since a copy would leave the stored entries unflagged. The loop makes
   // no exceptions, so a function that changes anything must not join this list without being left
   // out here.
   for (AssistantFunction &function : functions)
      function.safeForBackground = true;
   return functions;
}
