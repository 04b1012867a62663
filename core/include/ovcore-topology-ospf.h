// A router's OSPF interface as its OSPF-MIB reports it (ospfIfTable), and
// the names of the MIB's interface and neighbour codes. Identifiers and
// addresses are IPv4 values in host byte order. The nodes read the tables
// and join the map of routers (ovcore-nodes-ospf.h).
#pragma once

#include <cstdint>

struct OSPFInterface
{
   uint32_t ifIndex;
   uint32_t areaId;
   int16_t type;
   int16_t state;
   uint32_t designatedRouter;
   uint32_t backupDesignatedRouter;
};

// Names of the OSPF-MIB's ospfIfType, ospfIfState and ospfNbrState codes;
// "UNKNOWN" outside them.
const wchar_t *OSPFInterfaceTypeToText(int type);
const wchar_t *OSPFInterfaceStateToText(int state);
const wchar_t *OSPFNeighborStateToText(int state);
