// Cells that tables of the topology show for a node found by the table's
// data (a wireless station's, a learned MAC address's owner).
#pragma once

#include <memory>

class NetObj;
class Table;

// The node's name, zone UIN and zone name in the last row from column on;
// empty texts when there is no node, an empty zone name when its zone is
// not found.
void SetNodeAndZoneCells(Table *table, int column, const std::shared_ptr<NetObj> &node);
