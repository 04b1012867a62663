// Object status values, from the best to the states outside monitoring. The
// values are stored and sent to clients; GetStatusAsText names them. The calculation settings' "default" values make an object
// follow the system-wide algorithms.
//
// Thread-safety: the system-wide settings are written once, by
// LoadStatusCalculationDefaults during start-up before any object exists,
// and only read afterwards.
#pragma once

#define STATUS_NORMAL 0
#define STATUS_WARNING 1
#define STATUS_MINOR 2
#define STATUS_MAJOR 3
#define STATUS_CRITICAL 4
#define STATUS_UNKNOWN 5
#define STATUS_UNMANAGED 6
#define STATUS_DISABLED 7
#define STATUS_TESTING 8

#define CALC_DEFAULT 0
#define CALC_MOST_CRITICAL 1
#define CALC_SINGLE_THRESHOLD 2
#define CALC_MULTIPLE_THRESHOLDS 3

#define PROPAGATE_DEFAULT 0
#define PROPAGATE_UNCHANGED 1
#define PROPAGATE_FIXED 2
#define PROPAGATE_RELATIVE 3
#define PROPAGATE_TRANSLATED 4

// The system-wide settings that objects with CALC_DEFAULT or
// PROPAGATE_DEFAULT follow: read once, before the stored objects load, from
// the "Objects.StatusCalculation.*" variables (missing ones keep their
// defaults); later changes of the variables take effect at the next start.
void LoadStatusCalculationDefaults();
// The default calculation algorithm; the single threshold and the four
// thresholds (process-wide storage, not to be freed) through the arguments.
int GetDefaultStatusCalculation(int *singleThreshold, int **thresholds);
// The status as the default propagation algorithm passes it to a parent.
int GetDefaultPropagatedStatus(int status);

// The name of an object status (STATUS_NORMAL to STATUS_TESTING), all capitals
// when upperCase is set, else capitalised; "Unknown" beyond the range.
const wchar_t *GetStatusAsText(int status, bool upperCase);
