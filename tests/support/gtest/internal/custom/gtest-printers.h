#pragma once
// GoogleTest's place for printers of a project's own (its gtest-printers.h
// includes "gtest/internal/custom/gtest-printers.h", which this folder,
// first on the tests' include path, provides in place of the installed
// empty one): Qt's values printed readably in every test's failures.
#include "QtPrinters.h"
