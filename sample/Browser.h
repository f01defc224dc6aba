// The browser's start-up: what the program does before its event loop, shared with the program
// that draws the browser's pictures and with the tests that drive it.
#pragma once

#include "platform/rtl/SysUtils.h"

// Initialises the application, registers the two forms' stored forms, then reads the data module
// (which loads the book while it is read), creates Form1, and Form2 hidden. Book, when given, is
// read in place of the one the module names (see ReadDataModule3). Boxes tell the book's reading
// warnings and the stored references that did not resolve, one box each; an error that ends the
// start-up (no form is left then) names the file, its text escaped as kivtool escapes it.
void StartLedgerBrowser(const String& Book = "");
