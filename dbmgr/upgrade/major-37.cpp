// Schema upgrades of major version 37: cluster auto-bind events, the
// instance retention time under DataCollection, 802.1x port state polling,
// auto-bind and auto-apply switches of more object classes, the SSH port of
// nodes, and the contact details of users.
#include "../dbmgr.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>

namespace
{
bool UpgradeFrom37_0To37_1()
{
   return CreateStepEventTemplate(114, L"SYS_CLUSTER_AUTOADD", 0, L"308fce5f-69ec-450a-a42b-d1e5178512a5",
                                  L"Node %2 automatically added to cluster %4",
                                  L"Generated when node added to cluster object by autoadd rule.\r\nParameters:\r\n   1) Node ID\r\n"
                                  L"   2) Node name\r\n   3) Cluster ID\r\n   4) Cluster name") &&
          CreateStepEventTemplate(115, L"SYS_CLUSTER_AUTOREMOVE", 0, L"f2cdb47a-ae37-43d7-851d-f8f85e1e9f0c",
                                  L"Node %2 automatically removed from cluster %4",
                                  L"Generated when node removed from cluster object by autoadd rule.\r\nParameters:\r\n   1) Node ID\r\n"
                                  L"   2) Node name\r\n   3) Cluster ID\r\n   4) Cluster name") &&
          RecordStepMinor(1);
}

bool UpgradeFrom37_1To37_2()
{
   return RunStepQuery(L"UPDATE config SET var_name='DataCollection.InstanceRetentionTime',default_value='7',need_server_restart=0 WHERE "
                       L"var_name='InstanceRetentionTime'") &&
          RunStepQuery(L"UPDATE config SET var_value='7' WHERE var_name='DataCollection.InstanceRetentionTime' AND var_value='0'") &&
          RecordStepMinor(2);
}

bool UpgradeFrom37_2To37_3()
{
   return CreateStepVariables({{L"Objects.Interfaces.Enable8021xStatusPoll", L"1", 'B', nullptr, false,
                                L"Globally enable or disable checking of 802.1x port state during status poll."}}) &&
          RecordStepMinor(3);
}

bool UpgradeFrom37_3To37_4()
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
               {L"Objects.Sensors.TemplateAutoApply", L"0", 'B', nullptr, false, L"Enable/disable template auto apply for sensors."}}) &&
          RecordStepMinor(4);
}

bool UpgradeFrom37_4To37_5()
{
   return RunStepBatch(L"ALTER TABLE nodes ADD ssh_port integer\nUPDATE nodes SET ssh_port=22\n") && SetStepNotNull(L"nodes", L"ssh_port") &&
          RecordStepMinor(5);
}

bool UpgradeFrom37_5To37_6()
{
   return RunStepQuery(L"ALTER TABLE users ADD email varchar(127)") && RunStepQuery(L"ALTER TABLE users ADD phone_number varchar(63)") &&
          RecordStepMinor(6);
}

bool UpgradeFrom37_6To38_0()
{
   return RecordStepMajor(38);
}

// Newest first; the first row of a minor wins.
const UpgradeStep s_major37Steps[] = {
    {6, 38, 0, UpgradeFrom37_6To38_0}, {5, 37, 6, UpgradeFrom37_5To37_6}, {4, 37, 5, UpgradeFrom37_4To37_5}, {3, 37, 4, UpgradeFrom37_3To37_4},
    {2, 37, 3, UpgradeFrom37_2To37_3}, {1, 37, 2, UpgradeFrom37_1To37_2}, {0, 37, 1, UpgradeFrom37_0To37_1},
};
} // namespace

bool UpgradeFromV37()
{
   return RunUpgradeSteps(37, s_major37Steps, sizeof(s_major37Steps) / sizeof(s_major37Steps[0]));
}
