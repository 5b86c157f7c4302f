#include "system/frame_step.h"

#include <mutex>
#include <utility>
#include <vector>

#include "core/input.h"
#include "host/microphone.h"
#include "movie/movie.h"
#include "sound/sound_output.h"
#include "system/system.h"
#include "utils/threads.h"

namespace {
FrameStepHooks hooks;
bool insideFrame = false;
// Steps under way: a script's frame function may run a step of its own inside one.
int stepDepth = 0;
std::mutex queueLock;
std::vector<std::function<void()>> queued;

void Call(const std::function<void()>& hook) {
    if (hook) hook();
}
} // namespace

void FrameStep_SetHooks(FrameStepHooks given) {
    hooks = std::move(given);
}

bool FrameStep_InsideFrame() {
    return insideFrame;
}

bool FrameStep_InsideStep() {
    return stepDepth != 0;
}

void FrameStep_Queue(std::function<void()> call) {
    std::lock_guard<std::mutex> hold(queueLock);
    queued.push_back(std::move(call));
}

void FrameStep_Run() {
    {
        // Counted out also when a hook leaves by an exception.
        struct Step {
            Step() { ++stepDepth; }
            ~Step() { --stepDepth; }
        } step;
        Call(hooks.pollInput);
        // The movie's record replaces the host's input; the scripts then see and change that.
        Movie_PlayFrame();
        Call(hooks.beforeFrame);
        {
            std::lock_guard<EmulationLock> hold(emulationLock);
            Input_Apply();
            Movie_RecordFrame();
            Mic_SetMovieActive(Movie_IsActive());
            insideFrame = true;
            ExecuteCoreFrame();
            Spu_PushToSoundCore();
            insideFrame = false;
        }
        Call(hooks.recorders);
        Call(hooks.afterFrame);
        Call(hooks.publish);
    }
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> hold(queueLock);
        calls.swap(queued);
    }
    for (auto& call : calls)
        call();
}
