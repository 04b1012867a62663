#include "ovsnmp.h"
