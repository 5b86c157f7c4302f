#pragma once
// The wireless subsystem as the console core uses it.
#include "wifi/link_manager.h"
#include "wifi/wifi_state.h"
#include "wifi/wifi_timing.h"
