#pragma once
// The units above the core wired into it: the IO registers and slot-2 device behind the memory
// map's ports, the line sequencer's steps, what GXSTAT shows of the geometry engine, the units
// reset and released with the memory map. IoMap_Install sets them all, once at start-up.
#include "core/bus_common.h"

void IoMap_Install();
// Each processor's IO and slot-2 handlers (io_arm9.cpp, io_arm7.cpp).
void IoMap_Arm9Ports(BusPort& io, BusPort& slot2);
void IoMap_Arm7Ports(BusPort& io, BusPort& slot2);
