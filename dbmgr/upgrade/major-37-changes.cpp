// The changes of major 37 that major 40 repeats (major-37-changes.h):
// cluster events, auto-bind and polling settings, the SSH port of nodes and
// the contact details of users.
#include "../dbmgr.h"
#include "major-37-changes.h"
#include "step-helpers.h"

// Codes 114 and 115 continue after the geolocation events 111 to 113 of major 36. Both events list
// the same four parameters in the same order.
bool AddClusterAutoAddEvents()
{
   // The messages use %2 and %4, the names, and leave the IDs in 1 and 3 to other readers of the
   // event.
   return CreateStepEventTemplate(114, L"SYS_CLUSTER_AUTOADD", 0, L"308fce5f-69ec-450a-a42b-d1e5178512a5",
                                  L"Node %2 automatically added to cluster %4",
                                  L"Generated when node added to cluster object by autoadd rule.\r\nParameters:\r\n   1) Node ID\r\n"
                                  L"   2) Node name\r\n   3) Cluster ID\r\n   4) Cluster name") &&
          CreateStepEventTemplate(115, L"SYS_CLUSTER_AUTOREMOVE", 0, L"f2cdb47a-ae37-43d7-851d-f8f85e1e9f0c",
                                  L"Node %2 automatically removed from cluster %4",
                                  L"Generated when node removed from cluster object by autoadd rule.\r\nParameters:\r\n   1) Node ID\r\n"
                                  L"   2) Node name\r\n   3) Cluster ID\r\n   4) Cluster name");
}

// The rename has to come first, because the second statement finds the setting by its new name.
bool MoveInstanceRetentionTime()
{
   // Only a stored value of 0 is replaced by the new default: 0 becomes 7, while 30 stays 30.
   return RunStepQuery(L"UPDATE config SET var_name='DataCollection.InstanceRetentionTime',default_value='7',need_server_restart=0 WHERE "
                       L"var_name='InstanceRetentionTime'") &&
          RunStepQuery(L"UPDATE config SET var_value='7' WHERE var_name='DataCollection.InstanceRetentionTime' AND var_value='0'");
}

// The check starts switched on, so an administrator who does not want it has to set the variable
// to 0.
bool Add8021xStatusPollSetting()
{
   return CreateStepVariables({{L"Objects.Interfaces.Enable8021xStatusPoll", L"1", 'B', nullptr, false,
                                L"Globally enable or disable checking of 802.1x port state during status poll."}});
}

// The cluster settings are renamed in place and keep their values. The six new ones start at 0, so
// the upgrade does not turn on binding or template application for these object types.
bool AddAutoBindSettings()
{
   return RunStepQuery(L"UPDATE config SET var_name='Objects.Clusters.ContainerAutoBind' WHERE var_name='ClusterContainerAutoBind'") &&
          RunStepQuery(L"UPDATE config SET var_name='Objects.Clusters.TemplateAutoApply' WHERE var_name='ClusterTemplateAutoApply'") &&
          CreateStepVariables(
              {{L"Objects.AccessPoints.ContainerAutoBind", L"0", 'B', nullptr, false, L"Enable/disable container auto binding for access points."},
               {L"Objects.AccessPoints.TemplateAutoApply", L"0", 'B', nullptr, false, L"Enable/disable template auto apply for access points."},
               {L"Objects.MobileDevices.ContainerAutoBind", L"0", 'B', nullptr, false,
                L"Enable/disable container auto binding for mobile devices."},
               {L"Objects.MobileDevices.TemplateAutoApply", L"0", 'B', nullptr, false,
                L"Enable/disable template auto apply for mobile devices."},
               {L"Objects.Sensors.ContainerAutoBind", L"0", 'B', nullptr, false, L"Enable/disable container auto binding for sensors."},
               {L"Objects.Sensors.TemplateAutoApply", L"0", 'B', nullptr, false, L"Enable/disable template auto apply for sensors."}});
}

// Existing nodes get 22, the standard SSH port, so none is left without a value.
bool AddSshPort()
{
   return AddStepColumnWithValue(L"nodes", L"ssh_port", L"integer", L"22");
}

// Both columns are nullable, and existing users hold null until details are entered.
bool AddUserContactDetails()
{
   return RunStepQuery(L"ALTER TABLE users ADD email varchar(127)") && RunStepQuery(L"ALTER TABLE users ADD phone_number varchar(63)");
}
