#pragma once
// The video filters a front end's presenter runs over the shown screens (FrameFilter, the
// filter types and their menu entries). They hold no console state; the record the scripts'
// overlay and the runner's screenshots share is VideoFilter_Shared().
#include "filters/frame_filter.h"

inline FrameFilter& VideoFilter_Shared() {
    return frameFilter;
}
