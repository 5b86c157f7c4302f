#pragma once
// The hand-over of finished 3D frames from a renderer to the 2D engine: pages that are free,
// being drawn, ready or being read, with 32-bit and RGBA5551 views.
#include "gpu/gpu_types.h"
#include "types.h"

class Renderer3D;

constexpr u64 PAGE_NONE = 0xFFFF;

enum FramePageState : u32 {
    PAGE_ABSENT = 0,
    PAGE_FREE = 1,
    PAGE_BEING_READ = 2,
    PAGE_READY = 3,
    PAGE_BEING_DRAWN = 4,
};

class Gfx3DFrameOutputBase {
  public:
    Gfx3DFrameOutputBase() = default;
    virtual ~Gfx3DFrameOutputBase() = default;
    Gfx3DFrameOutputBase(const Gfx3DFrameOutputBase&) = delete;
    Gfx3DFrameOutputBase& operator=(const Gfx3DFrameOutputBase&) = delete;

    virtual void Reset();
    virtual u64 AcquireRead16();
    virtual u64 ReleaseRead16();
    virtual u64 AcquireRead32();
    virtual u64 ReleaseRead32();
    virtual u64 AcquireRenderPage();
    virtual void FinishRenderPage(u64 index);
    virtual u32 SetSize(u64 w, u64 h);
    virtual void* GetReadBuffer16();
    virtual void* GetReadBuffer32();
    virtual void* GetRenderBuffer16();
    virtual void* GetRenderBuffer32();
    virtual u32 ClearFramebuffer() { return 0; }
    // The read pages hold alpha 0 throughout: no renderer ever drew into them.
    virtual bool NeverDrawn() const { return false; }
    virtual u32 LoadFramebuffer(u32* source, bool nativeRgba8888) {
        (void)source, (void)nativeRgba8888;
        return 0;
    }

    Renderer3D* renderer = nullptr;
    OutputPixelFormat format = PIXEL_FORMAT_RGBA8888;
    u32 pageState[2] = {PAGE_ABSENT, PAGE_ABSENT};
    u16* pages16[2] = {};
    u32* pages32[2] = {};
    u64 drawingPage = PAGE_NONE;
    u64 readyPage = PAGE_NONE;
    u64 readPage16 = PAGE_NONE;
    u64 readPage32 = PAGE_NONE;
    u64 width = 256, height = 192;
    u64 pixelCount = 256 * 192;
    u64 byteSize16 = 256 * 192 * 2;
    u64 byteSize32 = 256 * 192 * 4;

  protected:
    void StoreSize(u64 w, u64 h);
    // Ends one reader's lock; the page is free once neither reader holds it.
    u64 ReleaseRead(u64& mine, u64 other);
    // The 32-bit reader takes the page being drawn, else the finished one, if there is either.
    void TakeNewestPageForRead32();
};

// The shared single-page output of the "None" renderer: one zero-filled page, never drawn.
class Gfx3DFrameOutput final : public Gfx3DFrameOutputBase {
  public:
    Gfx3DFrameOutput();
    ~Gfx3DFrameOutput() override;
    u64 AcquireRead16() override;
    u64 ReleaseRead16() override;
    u64 AcquireRead32() override;
    u64 ReleaseRead32() override;
    u64 AcquireRenderPage() override;
    u32 SetSize(u64 w, u64 h) override;
    void* GetReadBuffer16() override { return pages16[0]; }
    void* GetReadBuffer32() override { return pages32[0]; }
    void* GetRenderBuffer16() override { return pages16[0]; }
    void* GetRenderBuffer32() override { return pages32[0]; }
    bool NeverDrawn() const override { return !drawn; }

  private:
    void* page = nullptr;
    bool drawn = false; // a renderer took the page to draw in (one whose own output failed)
};

// Pixel conversions of the 3D pages.
void Gfx3D_ConvertColor6665To5551(const u32* src, u16* dst, u64 count);
void Gfx3D_ConvertColor8888To5551(const u32* src, u16* dst, u64 count);
void Gfx3D_ConvertColor6665To8888(const u32* src, u32* dst, u64 count);
void Gfx3D_ConvertColor8888To6665(const u32* src, u32* dst, u64 count);
// RGB555 to RGB666 with the table expansion (0 for 0, 2c + 1 otherwise); alpha byte 0.
u32 Gfx3D_Rgb555To6665(u32 c);
