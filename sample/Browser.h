// The browser's start-up: what the program does before its event loop, shared with the program
// that draws the browser's pictures and with the tests that drive it.
#pragma once

#include "platform/rtl/SysUtils.h"

// Initialises the application, registers the three stored forms, then creates the data module
// (which loads the book while it is read), Form1, and Form2 hidden. The book is the program's own
// copy unless DataFile names another.
void StartLedgerBrowser(const String& DataFile = "");
