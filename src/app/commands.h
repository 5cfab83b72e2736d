// Every command the main loop dispatches; each subsystem declares its own.
// stubs_later.cpp holds those whose subsystem has not landed yet (they do
// nothing and show nothing). A subsystem that implements one removes its stub.
#pragma once

#include "archive/commands.h"
#include "config/commands.h"
#include "drives/commands.h"
#include "fileops/commands.h"
#include "launch/commands.h"
#include "panels/commands.h"
#include "tools/commands.h"
