// kivbooks' start-up: what the program does before its event loop, shared with the tests that
// drive it and the program that draws its pictures.
#pragma once

#include "platform/rtl/SysUtils.h"

// Initialises the application, registers the stored forms, creates the data module, then the
// main window and the hidden windows; opens FileName when one is given.
void StartKivBooks(const String& FileName = "");
