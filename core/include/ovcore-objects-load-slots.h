// Slots of the tree load's cache of prepared statements (51 of them): each
// query that runs once per object of a class has a slot of its own, so that
// it is prepared once per load. Two classes share a slot only with the same
// query text.
#pragma once

enum ObjectLoadSlot
{
   LOAD_SLOT_PROPERTIES = 0,
   LOAD_SLOT_CUSTOM_ATTRIBUTES = 1,
   LOAD_SLOT_ACCESS_LIST = 2,
   LOAD_SLOT_URLS = 3,
   LOAD_SLOT_DASHBOARDS = 4,
   LOAD_SLOT_RESPONSIBLE_USERS = 5,
   LOAD_SLOT_ZONE = 6,
   LOAD_SLOT_ZONE_PROXIES = 7,
   LOAD_SLOT_SUBNET = 8,
   LOAD_SLOT_NODE = 9,
   LOAD_SLOT_INTERFACE = 10,
   LOAD_SLOT_INTERFACE_ADDRESSES = 11,
   LOAD_SLOT_CLUSTER = 12,
   LOAD_SLOT_CLUSTER_SYNC_SUBNETS = 13,
   LOAD_SLOT_CLUSTER_RESOURCES = 14,
   LOAD_SLOT_ACCESS_POINT = 15,
   LOAD_SLOT_MOBILE_DEVICE = 16,
   LOAD_SLOT_ASSET = 17,
   // "SELECT object_id FROM container_members WHERE container_id=?"
   LOAD_SLOT_CONTAINER_MEMBERS = 18,
   LOAD_SLOT_SUBNET_MEMBERS = 19,
   LOAD_SLOT_CLUSTER_MEMBERS = 20,
   LOAD_SLOT_DC_TARGET = 21,
   LOAD_SLOT_PORT_STOP_LIST = 23,
   // The side tables of data collection items, read once per item.
   LOAD_SLOT_DCI_ACCESS_LIST = 22,
   LOAD_SLOT_DCI_SCHEDULES = 24,
   // An owner's single-value items, and the raw-value row and the
   // thresholds of each.
   LOAD_SLOT_DC_ITEMS = 25,
   LOAD_SLOT_DCI_RAW_VALUE = 26,
   LOAD_SLOT_DCI_THRESHOLDS = 27,
   // An owner's table items, and the columns of each.
   LOAD_SLOT_DC_TABLES = 28,
   LOAD_SLOT_DC_TABLE_COLUMNS = 29,
   // A target's deleted items whose stored values wait for the cleanup.
   LOAD_SLOT_DCI_DELETE_LIST = 30,
   LOAD_SLOT_INTERFACE_VLANS = 31,
   // A template's exclusion group, and the targets it is applied to.
   LOAD_SLOT_TEMPLATE = 32,
   LOAD_SLOT_TEMPLATE_TARGETS = 33,
   // The one row of a facility, a cooling zone and a chassis.
   LOAD_SLOT_FACILITY = 34,
   LOAD_SLOT_COOLING_ZONE = 35,
   LOAD_SLOT_CHASSIS = 36,
   // Cloud domains, resources with their tags, VPN connectors with their
   // networks.
   LOAD_SLOT_CLOUD_DOMAIN = 37,
   LOAD_SLOT_RESOURCE = 38,
   LOAD_SLOT_RESOURCE_TAGS = 39,
   LOAD_SLOT_VPN_CONNECTOR = 40,
   LOAD_SLOT_VPN_NETWORKS = 41,
   // A node's component tree, software packages and hardware components.
   LOAD_SLOT_NODE_COMPONENTS = 42,
   LOAD_SLOT_SOFTWARE_INVENTORY = 43,
   LOAD_SLOT_HARDWARE_INVENTORY = 44,
   LOAD_SLOT_NETWORK_SERVICE = 45,
   // The rows of racks, rooms and power domains, and the passive elements
   // of racks and rooms.
   LOAD_SLOT_RACK = 46,
   LOAD_SLOT_RACK_ELEMENTS = 47,
   LOAD_SLOT_ROOM = 48,
   LOAD_SLOT_ROOM_ELEMENTS = 49,
   LOAD_SLOT_POWER_DOMAIN = 50,
   LOAD_SLOT_COUNT = 51
};
