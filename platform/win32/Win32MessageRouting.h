#pragma once

#include "WindowsApi.h"

// Routes one message taken from the queue as the program's loop does: the
// dialog keyboard (Tab, arrows) for our forms, then translation and dispatch.
void RouteWin32Message(MSG& message);
