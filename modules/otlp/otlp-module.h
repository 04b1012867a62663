// The module's start and stop, in the order the pieces depend on each
// other; called once each, from the server's start-up and shutdown threads.
#pragma once

class Config;

bool InitOtlpModule(Config *config);
void ShutdownOtlpModule();
