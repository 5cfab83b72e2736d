// Where this build keeps the program, its pictures and configuration, and
// where the tests' sources are. The values live in one file the build writes
// (qm_paths.cpp), so that no test's compile depends on the folder it is
// built in and a compiler cache serves every checkout.
#pragma once

extern const char* const QM_BIN_DIR;    // the program's folder
extern const char* const QM_EXE;        // the program
extern const char* const QM_TEST_DIR;   // tests/ of the sources
