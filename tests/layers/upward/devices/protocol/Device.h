#pragma once

// The protocol layer reaching up into the window: the check must refuse it.
#include "window/Window.h"
