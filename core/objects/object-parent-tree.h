// The tree of every path from the roots down to one object, as the console
// shows it: the roots at the top, the object at the end of each path.
#pragma once

#include <memory>

class NetObj;
class ServerConsole;

void PrintParentTree(ServerConsole *console, const std::shared_ptr<NetObj> &object);
