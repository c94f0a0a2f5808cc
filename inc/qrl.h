// The hardware access library: basic types and every module's declarations.
#pragma once
#include "qrl_types.h"
#include "qrl/pcilib.h"
#include "qrl/dpmi.h"
#include "qrl/debug.h"
#include "qrl/cfg.h"
#include "qrl/regaccess.h"
#include "qrl/rom.h"
#include "qrl/openapp.h"
#include "qrl/csregion.h"
