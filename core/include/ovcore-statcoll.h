// The server statistics collector. Until it is built no thread runs.
//
// Thread-safety: started on the start-up thread, joined on the shutdown thread.
#pragma once

#include <ovthread.h>

// The collector thread ("StatCollector"); the handle is joined at shutdown.
THREAD StartStatCollector();
