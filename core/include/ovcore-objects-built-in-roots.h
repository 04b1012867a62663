// The built-in roots every object tree hangs from are classes of a layer
// above the object model: that layer installs what creates them at
// start-up, and InitObjects calls it.
//
// Thread-safety: installed on the start-up thread before InitObjects.
#pragma once

using BuiltInRootsFactory = void (*)();

void SetBuiltInRootsFactory(BuiltInRootsFactory factory);
