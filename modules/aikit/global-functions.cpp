// The thirteen global functions, in registration order, with the texts and
// parameter types the model reads, and the server-stats handler. Reading
// functions may run in chats the server starts on its own (user 0); a
// poll or a notification needs a user behind it.
#include "alarms.h"
#include "aikit.h"
#include "device-operations.h"
#include "node-health.h"
#include "object-lookup.h"
#include "operational.h"
#include "registration.h"

#include <ovcore-server-stats.h>

namespace
{
constexpr bool READS_ONLY = true;
constexpr bool ACTS = false;

std::string ServerStats(json_t *, uint32_t)
{
   return JsonResult(GetServerStats());
}
} // namespace

void CreateAssistantFunctionList()
{
   RegisterAIAssistantFunction(
       "alarm-list",
       "Get list of active alarms (alerts) for monitored devices, including each alarm's numeric ID (needed by the alarm-management skill "
       "to act on it). Each alarm represents an outstanding problem or condition worth operator attention. Device in this context could "
       "mean anything related to IT infrastructure: switch, router, server, workstation, ATM, POS, terminal, printer, scanner, UPS, "
       "sensor of any kind.",
       {{"object", "optional name or ID of node, device, server, workstation, or container or group of them"},
        {"state",
         "optional state filter: 'active' (outstanding + acknowledged, the default), 'outstanding', 'acknowledged', 'resolved', or 'all'"}},
       F_AlarmList, READS_ONLY);
   RegisterAIAssistantFunction("clear-notification-queue", "Clear notification channel's queue",
                               {{"channel", "notification channel name (mandatory)"}}, F_ClearNotificationQueue, ACTS);
   RegisterAIAssistantFunction("explain-object-status",
                               "Get detailed list of factors that contributed to the current status of an object (node, device, server, "
                               "workstation, container, etc.).",
                               {{"object", "mandatory name or ID of an object"}}, F_ExplainObjectStatus, READS_ONLY);
   RegisterAIAssistantFunction(
       "find-objects", "Find objects by name, IP address, class, parent object, or zone. At least one search criteria should be set.",
       {{"name", "optional part of object name or alias"},
        {"ipAddress", "optional IP address assigned to object"},
        {"classes", "optional array of object classes to search (node, interface, container, etc.)", "array", "string"},
        {"parentId", "optional ID of parent object (container or group)", "integer"},
        {"zoneUIN", "optional zone UIN", "integer"}},
       F_FindObjects, READS_ONLY);
   RegisterAIAssistantFunction(
       "force-poll",
       "Trigger an immediate poll on a monitored object instead of waiting for the next scheduled poll. Use when fresh state is needed "
       "right now \u2014 e.g. after a device was fixed or reconfigured, to refresh status, capabilities, interfaces, or topology. Polls "
       "run "
       "asynchronously by default; set wait=true to block until the poll completes (or timeoutSeconds elapses) and receive the poller's "
       "diagnostic output. The poll type must match the object class: 'status'/'configuration' work for most monitored objects, "
       "'topology'/'routing-table'/'discovery' for nodes, 'autobind' for containers/templates/maps/network maps, 'instance-discovery' for "
       "data collection owners, 'map-update' for network maps.",
       {{"object", "name or ID of the object to poll (mandatory)"},
        {"pollType",
         "one of: status, configuration, instance-discovery, topology, routing-table, discovery, autobind, map-update (mandatory)"},
        {"wait", "if true, block until the poll completes or timeoutSeconds elapses, returning captured poller output (default: false)",
         "boolean"},
        {"timeoutSeconds", "max seconds to wait when wait=true; clamped to [1, 300] (default: 30)", "integer"}},
       F_ForcePoll, ACTS);
   RegisterAIAssistantFunction("get-notification-channels", "Get list of configured notification channels", {}, F_GetNotificationChannels, READS_ONLY);
   RegisterAIAssistantFunction("get-object", "Find object by its name or ID",
                               {{"object", "mandatory name or ID of an object (node, device, server, workstation, container, etc.)"}},
                               F_GetObject, READS_ONLY);
   RegisterAIAssistantFunction(
       "get-node-health",
       "Get one-call OS-level health snapshot of a node (server, workstation, VM) with pre-evaluated findings. Use this to answer 'is this "
       "host itself healthy?' - before drilling into individual metrics. The 'findings' array lists detected problems (e.g. filesystem "
       "almost full, swap in use, failed service, clock offset, recent reboot, interface errors, agent problems) with severity 'critical', "
       "'warning' or 'info'; an empty array means no problems were detected. Raw sections follow: cpu, memory, disks, uptime, services "
       "(failed or automatic-but-stopped), topProcesses (by memory and by CPU), interfaces (error and drop counters), clock (offset from "
       "server time), agentProblems. Data is read live from the Orvane agent, or from SNMP HOST-RESOURCES-MIB and IF-MIB for nodes without "
       "agent or when the agent is not reachable (services, processes, clock and agent problems are then not available). Interface error "
       "rates come from existing error/discard DCIs when they are collected, otherwise from two live samples a few seconds apart; the call "
       "therefore takes at least 3 seconds. Sections that could not be read contain 'error' with data collection error name (e.g. "
       "NOT_SUPPORTED, COMM_ERROR). If the node cannot be reached at all, last collected values of OS health DCIs are returned in "
       "'dciLastValues' instead. Not for status calculation (use explain-object-status), DCI values (use get-metrics) or interface link "
       "state (use get-node-interfaces).",
       {{"object", "mandatory name or ID of a node"},
        {"top", "number of top processes to return in each ranking, 1-50 (default: 5)", "integer"}},
       F_GetNodeHealth, READS_ONLY);
   RegisterAIAssistantFunction("send-notification", "Send notification to given recipient using one of configured notification channels.",
                               {{"channel", "notification channel name (mandatory)"},
                                {"message", "notification message text (mandatory)"},
                                {"recipient", "recipient address (mandatory)"},
                                {"subject", "notification subject (optional)"}},
                               F_SendNotification, ACTS);
   RegisterAIAssistantFunction(
       "operational-status",
       "Composite triage view of what is currently broken in the monitored infrastructure: down/critical nodes, active alarms grouped by "
       "source object, recent critical events, and DCIs with detected anomalies \u2014 all in a single call. Use this when the operator "
       "asks "
       "'what's broken', 'anything on fire', 'how does it look', or starts shift/incident triage. Defaults exclude objects in maintenance "
       "mode and administratively unmanaged objects. With the 'since' parameter the view becomes a delta: only nodes that went down, "
       "alarms "
       "created or changed, and events raised since that time are reported (anomalies always reflect current state) \u2014 use this for "
       "periodic re-checks to see what changed since the previous check. To act on a specific alarm afterwards, use the alarm-management "
       "skill with the alarm IDs returned by this tool.",
       {{"detail",
         "response detail level: 'summary' (counts plus a few representative samples per section) or 'full' (per-section structured list, "
         "capped). Default: 'summary'"},
        {"min_severity", "minimum severity to include: 'critical', 'major', 'minor', 'warning'. Default: 'major' (i.e. critical + major)"},
        {"scope", "optional name or ID of an object (container, zone, single device) to limit the view to that subtree. Default: whole "
                  "infrastructure visible to user"},
        {"since",
         "optional timestamp; report only changes at or after this time (delta mode). Also sets the start of the 'recent events' window, "
         "overriding event_window_minutes"},
        {"event_window_minutes",
         "time window for the 'recent events' section, in minutes. Clamped to [5, 1440]. Default: 60. Ignored when 'since' is set",
         "integer"},
        {"dci_tag", "optional glob pattern; limit the DCI anomalies section to DCIs whose user tag matches the pattern"},
        {"include_quiet", "if true, also include objects in maintenance mode and administratively unmanaged objects. Default: false",
         "boolean"}},
       F_OperationalStatus, READS_ONLY);
   RegisterAIAssistantFunction("server-stats",
                               "Get stats (basic internal performance metrics like number of objects, nodes, sensors, interfaces, "
                               "metrics, data collection items) of Orvane server itself.",
                               {}, ServerStats, READS_ONLY);
   RegisterAIAssistantFunction("snmp-read", "Read SNMP variable from given node",
                               {{"object", "name or ID of a node"}, {"oid", "SNMP OID of the variable to read"}}, F_SNMPRead, READS_ONLY);
   RegisterAIAssistantFunction("snmp-walk", "Walk SNMP MIB from given node",
                               {{"object", "name or ID of a node"},
                                {"oid", "SNMP OID to start walk from"},
                                {"limit", "maximum number of variables to return (default: 1000)", "integer"}},
                               F_SNMPWalk, READS_ONLY);
}
