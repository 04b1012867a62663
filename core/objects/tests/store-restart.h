// A server restart as far as the object store goes: the syncer's final pass
// saves every object, and the start-up's part builds the roots and loads the
// stored tree into emptied indexes, with the server flags the test set.
#pragma once

void SaveEverything();
// False when the tree load failed.
bool RestartObjectStore();
