#include "ovcore-comm.h"

void LoadSshKeys() {}
