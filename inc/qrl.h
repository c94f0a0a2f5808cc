// The hardware access library: basic types and every module's declarations.
#pragma once
#include "qrl_types.h"
#include "qrl/pcilib.h"
#include "qrl/dpmi.h"
#include "qrl/debug.h"
