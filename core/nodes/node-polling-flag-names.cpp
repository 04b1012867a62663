// The JSON member names of the node flags that switch polls and access methods off.
#include "node-polling-flag-names.h"

#include "ovcore-nodes-node-flags.h"

const NodePollingFlagName g_nodePollingFlagNames[17] = {
    {"disableAgent", NF_DISABLE_AGENT},
    {"disableSNMP", NF_DISABLE_SNMP},
    {"disableICMP", NF_DISABLE_ICMP},
    {"disableSSH", NF_DISABLE_SSH},
    {"disableNETCONF", NF_DISABLE_NETCONF},
    {"disableVNC", NF_DISABLE_VNC},
    {"disableSMCLPProperties", NF_DISABLE_SMCLP_PROPERTIES},
    {"disableEtherNetIP", NF_DISABLE_ETHERNET_IP},
    {"disableModbus", NF_DISABLE_MODBUS},
    {"disable8021xStatusPoll", NF_DISABLE_8021X_STATUS_POLL},
    {"disableRoutePoll", NF_DISABLE_ROUTE_POLL},
    {"disableTopologyPoll", NF_DISABLE_TOPOLOGY_POLL},
    {"disableDiscoveryPoll", NF_DISABLE_DISCOVERY_POLL},
    {"disablePerfCount", NF_DISABLE_PERF_COUNT},
    {"disableStatusPoll", NF_DISABLE_STATUS_POLL},
    {"disableConfigurationPoll", NF_DISABLE_CONF_POLL},
    {"disableDataCollection", NF_DISABLE_DATA_COLLECTION},
};
