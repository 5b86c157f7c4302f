/*
 * Holds the one frame output, the base renderer and the renderer now in use, and walks a frame
 * through them. Renderer3D_CreateGlobals comes first; Renderer3D_Switch then ends the current
 * renderer, falls back to the base one and puts a new one in its place. For a frame,
 * Renderer3D::Render runs start, clear, polygon drawing, post-processing and close as overridable
 * steps that return 0 for success. Results are fetched later: WaitForFrame marks the outputs
 * pending, and FlushFrame acquires those the caller wants. The base class draws nothing itself, so
 * its drawing steps just report success.
 */
#include "gfx3d/renderer.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/MMU.h"
#include "core/vram.h"
#include "gfx3d/texture_cache.h"
#include "gpu/gpu.h"
#include "utils/aligned_alloc.h"
#include "utils/kept_to_end.h"

Render3DSettings render3DSettings;
Gfx3DFrameOutput* frameOutput3D = nullptr;
Renderer3D* baseRenderer3D = nullptr;
Renderer3D* currentRenderer3D = nullptr;
const Renderer3DEntry* currentEntry3D = nullptr;
int currentCore3DIndex = 0;

namespace {
// The owners behind frameOutput3D, baseRenderer3D and a current renderer other than the base one.
// Renderer3D_DestroyGlobals ends what they hold; nothing is ended at exit, when the texture cache
// a renderer empties and the context it uses may be gone already.
struct RendererOwners {
    std::unique_ptr<Gfx3DFrameOutput> frameOutput;
    std::unique_ptr<Renderer3D> base;
    std::unique_ptr<Renderer3D> made;
};
KeptToTheEnd<RendererOwners> kept;
std::unique_ptr<Gfx3DFrameOutput>& frameOutputOwner = kept.value.frameOutput;
std::unique_ptr<Renderer3D>& baseRendererOwner = kept.value.base;
std::unique_ptr<Renderer3D>& madeRenderer = kept.value.made;
u32 renderersMade = 0;

std::unique_ptr<Renderer3D> NoneCreate() {
    return nullptr;
}

// Calls the current entry's end. A renderer the end left alone (OpenGL when its context cannot be
// entered) stays where it is: its objects belong to a context that may be gone.
void EndCurrentEntry() {
    if (currentEntry3D && currentEntry3D->destroy) currentEntry3D->destroy();
    // After Renderer3D_ReleaseCurrent this owner is empty. If it still holds a renderer, the
    // pointer is dropped without deleting it, so that the next move into madeRenderer cannot
    // destroy it.
    if (madeRenderer) (void)madeRenderer.release();
}

const Renderer3DEntry NONE_ENTRY = {"None", NoneCreate, Renderer3D_ReleaseCurrent};
// The software and OpenGL renderers lie above: they set their entries' makers
// (Renderer3D_SetEntryMaker); until then an entry cannot create a renderer.
Renderer3DEntry OPENGL_32_ENTRY = {"OpenGL 3.2", nullptr, Renderer3D_ReleaseCurrent};
Renderer3DEntry SOFT_ENTRY = {"SoftRasterizer", nullptr, Renderer3D_ReleaseCurrent};
Renderer3DEntry OPENGL_OLD_ENTRY = {"OpenGL Old", nullptr, Renderer3D_ReleaseCurrent};

// The current renderer, the one the 2D engine shows too.
void SetCurrent(Renderer3D* r) {
    currentRenderer3D = r;
    renderer3DView = r;
}

bool EntryAvailable(int index) {
    return index >= 0 && index < RENDERER3D_LIST_SIZE && core3DList[index] && core3DList[index]->create;
}

int CurrentIndex() {
    return currentCore3DIndex;
}

// 15-bit clear-image depth to the 24-bit plane value and its fog bit.
VL_FORCEINLINE void ClearImageDepth(u16 d, u32& depth, u8& fog) {
    // Bit 15 is the fog flag and the rest the depth: 0xFFFF gives depth 0xFFFFFF with fog 1, and
    // 0x8000 gives depth 511 with fog 1.
    depth = Gfx3D_ClearDepth(d & 0x7FFF);
    fog = (u8)(d >> 15);
}
} // namespace

const Renderer3DEntry* const core3DList[RENDERER3D_LIST_SIZE + 1] = {&NONE_ENTRY, &OPENGL_32_ENTRY,
                                                                     &SOFT_ENTRY, &OPENGL_OLD_ENTRY, nullptr};

namespace {
// The graphics core switches renderers through this list from the start (the choice record is
// constant-initialised, so it is filled before anything runs).
const bool choiceInstalled = [] {
    renderer3DChoice = {EntryAvailable, CurrentIndex, Renderer3D_Switch};
    return true;
}();
} // namespace

void* Renderer3D::operator new(size_t bytes) {
    return AllocAligned64OrThrow(bytes);
}
void Renderer3D::operator delete(void* block) {
    FreeAligned(block);
}

// Claims the shared output, if there is one, as soon as it is constructed, thus before
// Renderer3D_Switch makes it current. The pointer is copied here, so frameOutput3D has to exist
// first.
Renderer3D::Renderer3D() : frameOutput(frameOutput3D) {
    if (frameOutput) {
        frameOutput->renderer = this;
        frameOutput->Reset();
    }
    TextureCacheMap_Reset();
}

Renderer3D::~Renderer3D() {
    FreeAligned(deposterizeTarget.pixels);
    FreeAligned(upscaleBuffer);
}

void Renderer3D::PrepareClearImage(const u16* colorImage, const u16* depthImage, u16* colorPlane,
                                   u32* depthPlane, u8* fogPlane) {
    for (u32 i = 0; i < CLEAR_IMAGE_PIXELS; ++i) {
        colorPlane[i] = ReadLE16(colorImage, 2 * i);
        ClearImageDepth(ReadLE16(depthImage, 2 * i), depthPlane[i], fogPlane[i]);
    }
}

u32 Renderer3D::StartFrame(const Gfx3DRenderState&, const GeometryLists3D&) {
    return 0;
}
u32 Renderer3D::ClearFromImage(const u16*, const u32*, const u8*, u8) {
    return 0;
}
u32 Renderer3D::ClearToValues(u32, const FragmentAttributes&) {
    return 0;
}

// Returns 0 on success. With the clear-image bit off it clears to plain values; with it on, it
// builds the three planes and hands them over, and the plain values remain the fallback if that
// fails.
u32 Renderer3D::ClearForFrame(const Gfx3DRenderState& state) {
    if (!(state.disp3dControl & DISP3DCNT_CLEAR_IMAGE)) return ClearToValues(clearColor, clearAttributes);
    const u8* colorSlot = mmu.textureSlots[2];
    const u8* depthSlot = mmu.textureSlots[3];
    const u8* blank = Vram_PageAddress(VRAM_PAGE_BLANK);
    const bool colorMapped = colorSlot < blank, depthMapped = depthSlot < blank;
    const u32 x0 = state.clearImageOffset & 0xFF, y0 = state.clearImageOffset >> 8;
    if (x0 == 0 && y0 == 0) {
        PrepareClearImage(reinterpret_cast<const u16*>(colorSlot), reinterpret_cast<const u16*>(depthSlot),
                          clearImageColor, clearImageDepth, clearImageFog);
    } else {
        for (u32 y = 0; y < 192; ++y)
            for (u32 x = 0; x < 256; ++x) {
                // The image is 256 x 256 and wraps both ways. With offsets x0 = 250 and y0 = 100,
                // screen pixel (10, 180) reads column 260 & 255 = 4 of row 280 & 255 = 24, so s =
                // 6148 while i = 46090.
                const u32 s = ((y0 + y) & 0xFF) * 256 + ((x0 + x) & 0xFF);
                const u32 i = y * 256 + x;
                clearImageColor[i] = colorMapped ? ReadLE16(colorSlot, 2 * s) : 0;
                if (depthMapped) {
                    ClearImageDepth(ReadLE16(depthSlot, 2 * s), clearImageDepth[i], clearImageFog[i]);
                } else {
                    clearImageDepth[i] = 0;
                    clearImageFog[i] = 0;
                }
            }
    }
    const u32 r =
        ClearFromImage(clearImageColor, clearImageDepth, clearImageFog, clearAttributes.opaquePolyId);
    return r == 0 ? 0 : ClearToValues(clearColor, clearAttributes);
}

u32 Renderer3D::ApplyRenderOptions(const Gfx3DRenderState& state) {
    const u32 d = state.disp3dControl;
    frameOutput->format = outputFormat;
    edgeMarkEnabled = render3DSettings.edgeMark && (d & DISP3DCNT_EDGE_MARK);
    fogEnabled = render3DSettings.fog && (d & DISP3DCNT_FOG);
    textureSmoothing = render3DSettings.textureSmooth;
    // The old values must be kept before the new ones are stored, as
    // Renderer3D_UpdateTextureScalingBuffers acts on the difference.
    prevTextureEnabled = textureEnabled;
    textureEnabled = render3DSettings.texture && (d & DISP3DCNT_TEXTURE);
    prevTextureDeposterize = textureDeposterize;
    textureDeposterize = render3DSettings.textureDeposterize;
    prevTextureScalingFactor = textureScalingFactor;
    const u32 f = render3DSettings.textureScalingFactor;
    textureScalingFactor = (f == 2 || f == 4) ? f : 1;
    return 0;
}

// Expects one call after each ApplyRenderOptions: a field that differs from its prev copy triggers
// the allocation, and ApplyRenderOptions is what brings the two together again.
void Renderer3D_UpdateTextureScalingBuffers() {
    Renderer3D* r = currentRenderer3D;
    if (!r) return;
    // One 1024 x 1024 texture, the largest there is.
    constexpr u64 TEXTURE_BYTES = 1024 * 1024 * 4;
    bool invalidate = r->textureEnabled && !r->prevTextureEnabled;
    if (r->textureDeposterize && !r->prevTextureDeposterize) {
        u32* block = static_cast<u32*>(AllocAligned64(2 * TEXTURE_BYTES));
        if (block) std::memset(block, 0, 2 * TEXTURE_BYTES);
        r->deposterizeTarget.pixels = block;
        // One 8 MiB block holds both images. The pointer counts u32 pixels, so the work half
        // starts TEXTURE_BYTES / 4 = 1048576 pixels in, which is 4 MiB.
        r->deposterizeTarget.workBuffer = block ? block + TEXTURE_BYTES / 4 : nullptr;
        invalidate = true;
    } else if (!r->textureDeposterize && r->prevTextureDeposterize) {
        FreeAligned(r->deposterizeTarget.pixels);
        r->deposterizeTarget.pixels = r->deposterizeTarget.workBuffer = nullptr;
        invalidate = true;
    }
    if (r->textureScalingFactor != r->prevTextureScalingFactor) {
        // The factor applies to width and height, so 2 needs 4 x 4 MiB = 16 MiB and 4 needs 64
        // MiB. The old buffer goes first, so both are not held at once.
        FreeAligned(r->upscaleBuffer);
        r->upscaleBuffer = static_cast<u32*>(
            AllocAligned64(r->textureScalingFactor * r->textureScalingFactor * TEXTURE_BYTES));
        invalidate = true;
    }
    if (invalidate) TextureCacheMap_InvalidateAll();
}

u32 Renderer3D::Reset() {
    frameOutput->Reset();
    clearColor = 0;
    clearAttributes = FragmentAttributes{};
    renderStarted = pendingFlush32 = pendingFlush16 = frameRendered = false;
    TextureCacheMap_Reset();
    return 0;
}

// Blanks the picture only on the first skipped frame after a rendered one; later skips find
// frameRendered false and leave the output alone.
u32 Renderer3D::SkipFrame() {
    if (frameRendered) {
        frameRendered = false;
        frameOutput->ClearFramebuffer();
    }
    return 0;
}

u32 Renderer3D::Render(const Gfx3DRenderState& state, const GeometryLists3D& lists) {
    // Texture or palette slots remapped since the last scan: the cached textures are checked again.
    if (!drawsWithOwnersTextures && textureCache.scannedGeneration != textureVramGeneration) {
        textureCache.scannedGeneration = textureVramGeneration;
        ScanTextureVram();
    }
    frameRendered = true;
    const u32 c = state.clearColor;
    // Alpha sits in bits 16 to 20 and moves to bits 24 to 28; bit 15 is fog and bits 24 to 29 the
    // polygon ID. A clear color of 0x3F1F7FFF gives alpha 31, ID 63, no fog and white.
    clearColor = ((c & 0x1F0000) << 8) | Gfx3D_Rgb555To6665(c & 0x7FFF);
    clearAttributes.opaquePolyId = (u8)((c >> 24) & 0x3F);
    clearAttributes.translucentPolyId = 0xFF;
    clearAttributes.stencil = 0;
    clearAttributes.isFogged = (u8)((c >> 15) & 1);
    clearAttributes.isTranslucentPoly = 0;
    clearAttributes.polyFacing = 0;
    clearAttributes.depth = state.clearDepth;
    u32 r = StartFrame(state, lists);
    if (r == 0) r = ClearForFrame(state);
    if (r == 0) r = DrawPolygonLists();
    if (r == 0) r = PostProcess();
    // Closing happens even after a failed step, so whatever StartFrame began can be ended; the
    // first error is the one returned.
    const u32 closed = CloseFrame();
    return r != 0 ? r : closed;
}

// Nothing runs in the background here, so waiting only marks both outputs as due. It tests
// renderStarted, so callers must clear that flag afterwards, not before.
u32 Renderer3D::WaitForFrame() {
    if (renderStarted) pendingFlush32 = pendingFlush16 = true;
    return 0;
}

u32 Renderer3D::FlushFrame(bool want32, bool want16) {
    if (!frameRendered) return 0;
    if (pendingFlush32 && want32) {
        pendingFlush32 = false;
        frameOutput->AcquireRead32();
    }
    if (pendingFlush16 && want16) {
        // A pending 32-bit read is acquired ahead of the 16-bit one even when the caller asked
        // only for 16 bits, and its flag is cleared so that it is not acquired twice.
        if (pendingFlush32) {
            pendingFlush32 = false;
            frameOutput->AcquireRead32();
        }
        pendingFlush16 = false;
        frameOutput->AcquireRead16();
    }
    return 0;
}

void Renderer3D::ScanTextureVram() {
    TextureCacheMap_ScanVram();
}

u32 Renderer3D::ResizeTargets(u64 w, u64 h) {
    if (w >= 256 && h >= 192) {
        width = w;
        height = h;
        pixelCount = w * h;
        byteSize = pixelCount * 4;
        frameOutput->SetSize(w, h);
    }
    return 0;
}

u32 Renderer3DSimd::ResizeTargets(u64 w, u64 h) {
    Renderer3D::ResizeTargets(w, h);
    // Rounds down to whole groups of 16 pixels: 257 x 193 = 49601 pixels give 49600, leaving one
    // outside.
    pixelCount16 = pixelCount & ~u64(15);
    return 0;
}

OutputPixelFormat Renderer3D::SelectOutputFormat(OutputPixelFormat f) {
    outputFormat = f == PIXEL_FORMAT_RGBA5551 ? PIXEL_FORMAT_RGBA6665 : f;
    return outputFormat;
}

u32 Renderer3D::ClearFramebuffer() {
    return frameOutput->ClearFramebuffer();
}

u32 Renderer3D::LoadFramebuffer(u32* source, bool nativeRgba8888) {
    return frameOutput->LoadFramebuffer(source, nativeRgba8888);
}

void Renderer3D_SetEntryMaker(int index, std::unique_ptr<Renderer3D> (*create)(), void (*destroy)()) {
    Renderer3DEntry* entry = index == RENDERER3D_SOFT         ? &SOFT_ENTRY
                             : index == RENDERER3D_OPENGL_32  ? &OPENGL_32_ENTRY
                             : index == RENDERER3D_OPENGL_OLD ? &OPENGL_OLD_ENTRY
                                                              : nullptr;
    if (!entry) return;
    entry->create = create;
    entry->destroy = destroy;
}

Renderer3D* Renderer3D_CreateGlobals() {
    // The output must exist before the base renderer, whose constructor copies frameOutput3D. Each
    // part is made only if missing, so repeated calls return the same base renderer.
    if (!frameOutput3D) {
        frameOutputOwner = std::make_unique<Gfx3DFrameOutput>();
        frameOutput3D = frameOutputOwner.get();
    }
    if (!baseRenderer3D) {
        baseRendererOwner = std::make_unique<Renderer3D>();
        baseRenderer3D = baseRendererOwner.get();
    }
    if (!currentRenderer3D) {
        currentEntry3D = core3DList[RENDERER3D_NONE];
        currentCore3DIndex = RENDERER3D_NONE;
        SetCurrent(baseRenderer3D);
    }
    return baseRenderer3D;
}

void Renderer3D_ReleaseCurrent() {
    if (currentRenderer3D && currentRenderer3D != baseRenderer3D) {
        // Current is moved to the base renderer before the old object dies, so code run by its
        // destructor cannot find a dying renderer as the current one.
        std::unique_ptr<Renderer3D> old = std::move(madeRenderer);
        SetCurrent(baseRenderer3D);
        old.reset();
        if (frameOutput3D) frameOutput3D->renderer = baseRenderer3D;
    }
}

u32 Renderer3D_MadeCount() {
    return renderersMade;
}

// Needs Renderer3D_CreateGlobals first. An index out of range or an entry without a maker changes
// nothing; once the old renderer has been ended, a failure leaves the base renderer in use.
bool Renderer3D_Switch(int index) {
    if (index < 0 || index >= RENDERER3D_LIST_SIZE) return false;
    const Renderer3DEntry& entry = *core3DList[index];
    if (!entry.create) {
        std::printf("3D renderer \"%s\" is not available in this build; keeping \"%s\".\n", entry.name,
                    currentEntry3D ? currentEntry3D->name : "None");
        return false;
    }
    // The flag is carried over to the base renderer and later to the new one, so that a frame
    // begun under the old renderer is still completed.
    const bool started = currentRenderer3D->renderStarted;
    currentRenderer3D->WaitForFrame();
    // Ending comes before creating: Renderer3D_ReleaseCurrent points the shared output at the base
    // renderer, which would undo the new renderer's claim if it ran afterwards.
    EndCurrentEntry();
    currentCore3DIndex = RENDERER3D_NONE;
    currentEntry3D = core3DList[RENDERER3D_NONE];
    SetCurrent(baseRenderer3D);
    baseRenderer3D->renderStarted = started;

    if (&entry == &NONE_ENTRY) {
        baseRenderer3D->Reset();
        return true;
    }
    std::unique_ptr<Renderer3D> created = entry.create();
    if (!created) {
        std::printf("3D renderer \"%s\" could not be created; 3D rendering is disabled.\n", entry.name);
        return false;
    }
    created->SelectOutputFormat(gpuCore ? gpuCore->outputFormat : PIXEL_FORMAT_RGBA6665);
    const u32 err = created->ResizeTargets(gpuCore ? gpuCore->render3DWidth : GPU_SCREEN_WIDTH,
                                           gpuCore ? gpuCore->render3DHeight : GPU_SCREEN_HEIGHT);
    if (err != 0) {
        created.reset();
        std::printf("GPU: 3D framebuffer resize error. 3D rendering will be disabled for this renderer. "
                    "(Error code = "
                    "%d)\n",
                    (int)err);
        return false;
    }
    currentEntry3D = &entry;
    currentCore3DIndex = index;
    ++renderersMade;
    madeRenderer = std::move(created);
    SetCurrent(madeRenderer.get());
    madeRenderer->renderStarted = baseRenderer3D->renderStarted;
    return true;
}

void Renderer3D_CompleteFrame(bool want32, bool want16) {
    Renderer3D* r = currentRenderer3D;
    if (!r || !r->renderStarted) return;
    r->WaitForFrame();
    // Cleared after the wait, because the base WaitForFrame marks the outputs pending only while
    // the flag is set; FlushFrame would otherwise fetch nothing.
    r->renderStarted = false;
    if (gpuCore && gpuCore->eventHandler) gpuCore->eventHandler->On3DRenderFinished();
    r->FlushFrame(want32, want16);
}

const u32* Renderer3D_AcquirePicture32() {
    Renderer3D* r = currentRenderer3D;
    if (!r) return nullptr;
    if (r->renderStarted) {
        r->WaitForFrame();
        r->renderStarted = false;
    }
    r->FlushFrame(true, false);
    return r->GetReadBuffer32();
}
