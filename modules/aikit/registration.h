// The module's registration of its functions with the AI assistant: each
// skill's table registers itself from its own file, and one registrar runs
// them all once the assistant's own functions are in place.
#pragma once

// "alarm-list" as a global function and the "alarm-management" skill.
void RegisterAlarmFunctions();

// Every function and skill of the module.
void RegisterAIKitFunctions();
