#pragma once
#include "components/FXTransitionEngine.h"

// The routine of each family, or null while the family has none: its transitions then show the change at
// once. Each family lives in its own file of this folder and enters its function here.
TFXRoutine RoutineFor(TFXRoutineId id);
