// Vorlin.dll: the engine's entry points.
#include <windows.h>
