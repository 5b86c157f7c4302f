#pragma once
// The display hold a script sets to keep its own picture on the screen: while it holds, the
// frames the emulation finishes are not presented. Times in milliseconds of any steady clock.
#include "types.h"

class DisplayHold {
  public:
    // ms > 0: hold for ms from now; ms < 0: hold until a redraw is asked for; 0: no hold. force:
    // the next frame is presented whatever the hold says.
    void Set(s32 ms, bool force, u64 now) {
        holdMs = ms;
        until = now + (u64)(s64)ms;
        if (force) forceNext = true;
    }
    // A redraw is presented and then holds its picture for at least 500 ms.
    void Redraw(u64 now) {
        forceNext = true;
        if (holdMs < 0) return;
        if (holdMs == 0 || (s64)(until - now) < 500) until = now + 500;
        if (holdMs == 0) holdMs = 500;
    }
    // Whether a finished frame is presented now.
    bool Present(u64 now) {
        if (holdMs != 0 && !forceNext && (holdMs < 0 || now < until)) return false;
        forceNext = false;
        return true;
    }

  private:
    s32 holdMs = 0;
    u64 until = 0;
    bool forceNext = false;
};
