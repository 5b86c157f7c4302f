#pragma once
// The firmware subsystem as the console core uses it.
#include "firmware/bootcode.h"
#include "firmware/flash.h"
#include "firmware/image.h"
#include "firmware/user_settings.h"
