#pragma once
// The video filters a front end's presenter runs over the shown screens (FrameFilter, the
// filter types and their menu entries). They hold no console state; the record the scripts'
// overlay and the runner's screenshots share is frameFilter.
#include "filters/frame_filter.h"
