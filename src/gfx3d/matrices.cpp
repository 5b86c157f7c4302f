// Matrix stacks and the matrix commands 0x10-0x1C.
#include "core/gxfifo.h"
#include "gfx3d/gfx3d.h"

namespace {
// Applies the matrix commands to the matrix chosen by matrixMode and moves matrices to and from
// the stacks. Load and multiply words collect in a staging array per command form, and the last
// word triggers the operation and rewinds the counter. Position and direction share one stack
// level and are pushed, popped, stored and restored as a pair. Stack range errors are recorded in
// gxStatus while the copy still goes ahead at a masked entry. Changes to the texture matrix mark
// the texture coordinate for regeneration.
constexpr u32 MODE_PROJECTION = 0, MODE_POSITION = 1, MODE_DIRECTION = 2, MODE_TEXTURE = 3;

GeometryState& G() {
    return gfx3d.geo;
}
s32* Current(u32 mode) {
    return G().matrix[mode];
}
void SetError() {
    gxStatus.stackError = 1;
}

// Matrix shapes of the load and multiply commands: words received and where they land.
enum class Shape { M4x4, M4x3, M3x3 };

// Stores one parameter word; true when the last word of the shape arrived. The 4x3 and 3x3 forms
// skip column 3: after every third word the counter passes one element, which becomes 0.
bool StageWord(s32* staging, u32& index, u32 p, Shape shape) {
    // The mask keeps the write inside the 16 elements.
    staging[index++ & 15] = (s32)p;
    if (shape == Shape::M4x4) return index >= 16;
    // The third word leaves the index at 3; element 3 becomes 0 and the fourth word lands in
    // element 4. Nine words thus reach 12 and twelve words reach 16.
    if ((index & 3) == 3) staging[index++ & 15] = 0;
    return index >= (shape == Shape::M3x3 ? 12u : 16u);
}

// Completes the elements the short forms do not send, so that the full 4x4 routines can use the
// result. In the 4x3 form StageWord has just zeroed element 15, so it has to be set here, after
// the last word.
void FinishStaged(s32* staging, u32& index, Shape shape) {
    if (shape == Shape::M4x3) {
        staging[15] = FX_ONE;
    } else if (shape == Shape::M3x3) {
        staging[12] = staging[13] = staging[14] = 0;
        staging[15] = FX_ONE;
    }
    index = 0;
}

void Load(const s32* n) {
    GeometryState& g = G();
    switch (g.matrixMode) {
    case MODE_PROJECTION:
        Matrix_Copy(Current(MODE_PROJECTION), n);
        Gfx3D_NotifyProjectionChanged();
        break;
    case MODE_POSITION:
        Matrix_Copy(Current(MODE_POSITION), n);
        break;
    // Direction mode updates the position matrix too, so both follow the same change.
    case MODE_DIRECTION:
        Matrix_Copy(Current(MODE_DIRECTION), n);
        Matrix_Copy(Current(MODE_POSITION), n);
        break;
    default:
        Matrix_Copy(Current(MODE_TEXTURE), n);
        Gfx3D_MarkTexCoordForTextureMatrix();
        break;
    }
}

void Multiply(const s32* n) {
    GeometryState& g = G();
    switch (g.matrixMode) {
    case MODE_PROJECTION:
        Matrix_Multiply4x4(Current(MODE_PROJECTION), n);
        Gfx3D_NotifyProjectionChanged();
        break;
    case MODE_POSITION:
        Matrix_Multiply4x4(Current(MODE_POSITION), n);
        break;
    case MODE_DIRECTION:
        // The two products are separate because the position matrix may already differ from the
        // direction matrix, for instance after a scale.
        Matrix_Multiply4x4(Current(MODE_DIRECTION), n);
        Matrix_Multiply4x4(Current(MODE_POSITION), n);
        break;
    default:
        Matrix_Multiply4x4(Current(MODE_TEXTURE), n);
        Gfx3D_MarkTexCoordForTextureMatrix();
        break;
    }
}

// Each form has its own buffer and counter, so a half-sent 4x4 is not disturbed by words of a 4x3.
// The enum values serve as array indices and must keep matching the order in GeometryState.
void MultParam(u32 p, Shape shape) {
    GeometryState& g = G();
    const u32 k = (u32)shape;
    g.multKind = k;
    if (!StageWord(g.multStaging[k], g.multIndex[k], p, shape)) return;
    FinishStaged(g.multStaging[k], g.multIndex[k], shape);
    Multiply(g.multStaging[k]);
}

// loadStaging has two rows, so only M4x4 and M4x3 may be passed here.
void LoadParam(u32 p, Shape shape) {
    GeometryState& g = G();
    const u32 k = (u32)shape;
    if (!StageWord(g.loadStaging[k], g.loadIndex[k], p, shape)) return;
    FinishStaged(g.loadStaging[k], g.loadIndex[k], shape);
    Load(g.loadStaging[k]);
}
} // namespace

ScriptTransform3D scriptTransform3D;

void Gfx3D_NotifyProjectionChanged() {
    // Returns before the float conversion when no script transform is active or no callback is
    // installed.
    if (scriptTransform3D.mode == 0 || !scriptTransform3D.onProjectionChanged) return;
    float m[16];
    Matrix_ToFloat(Current(MODE_PROJECTION), m);
    scriptTransform3D.onProjectionChanged(m);
}

void Gfx3D_CmdMtxMode(u32 p) {
    G().matrixMode = p & 3;
}

void Gfx3D_CmdMtxPush(u32) {
    GeometryState& g = G();
    switch (g.matrixMode) {
    case MODE_PROJECTION:
        Matrix_Copy(g.projectionStack, Current(MODE_PROJECTION));
        // The stack has one entry, so a push at level 1 is an overflow: it overwrites the entry,
        // sets the error and returns the level to 0.
        if (g.projectionLevel == 1) SetError();
        g.projectionLevel ^= 1;
        Gfx3D_NotifyProjectionChanged();
        break;
    case MODE_POSITION:
    case MODE_DIRECTION:
        // The copy uses the level before it is raised. A push at level 31 fills entry 31 and then
        // sets the error; the next one, at level 32, overwrites entry 0.
        Matrix_Copy(g.positionStack[g.positionLevel & 31], Current(MODE_POSITION));
        Matrix_Copy(g.directionStack[g.positionLevel & 31], Current(MODE_DIRECTION));
        g.positionLevel = (g.positionLevel + 1) & 63;
        if (g.positionLevel >= 32) SetError();
        break;
    default:
        Matrix_Copy(g.textureStack, Current(MODE_TEXTURE));
        if (g.textureLevel == 1) SetError();
        g.textureLevel ^= 1;
        break;
    }
}

void Gfx3D_CmdMtxPop(u32 p) {
    GeometryState& g = G();
    switch (g.matrixMode) {
    case MODE_PROJECTION:
        // A pop at level 0 flips the level to 1, which marks the underflow; the entry is loaded
        // all the same.
        g.projectionLevel ^= 1;
        if (g.projectionLevel == 1) SetError();
        Matrix_Copy(Current(MODE_PROJECTION), g.projectionStack);
        Gfx3D_NotifyProjectionChanged();
        break;
    case MODE_POSITION:
    case MODE_DIRECTION:
        // Masking to 6 bits makes the count work as a signed one: 63 acts as -1 and raises the
        // level by one. A pop of 1 at level 0 gives 63, which sets the error and reads entry 31.
        g.positionLevel = (u8)((g.positionLevel - p) & 63);
        if (g.positionLevel >= 32) SetError();
        // The level is lowered first because push leaves it one above the last entry written.
        Matrix_Copy(Current(MODE_POSITION), g.positionStack[g.positionLevel & 31]);
        Matrix_Copy(Current(MODE_DIRECTION), g.directionStack[g.positionLevel & 31]);
        break;
    default:
        g.textureLevel ^= 1;
        if (g.textureLevel == 1) SetError();
        Matrix_Copy(Current(MODE_TEXTURE), g.textureStack);
        Gfx3D_MarkTexCoordForTextureMatrix();
        break;
    }
}

void Gfx3D_CmdMtxStore(u32 p) {
    GeometryState& g = G();
    switch (g.matrixMode) {
    case MODE_PROJECTION:
        Matrix_Copy(g.projectionStack, Current(MODE_PROJECTION));
        Gfx3D_NotifyProjectionChanged();
        break;
    case MODE_POSITION:
    case MODE_DIRECTION:
        // Entry 31 is still written but counts as an error; larger numbers wrap, so 32 writes
        // entry 0. The stack level stays where it is.
        if (p >= 31) SetError();
        Matrix_Copy(g.positionStack[p & 31], Current(MODE_POSITION));
        Matrix_Copy(g.directionStack[p & 31], Current(MODE_DIRECTION));
        break;
    default:
        Matrix_Copy(g.textureStack, Current(MODE_TEXTURE));
        break;
    }
}

void Gfx3D_CmdMtxRestore(u32 p) {
    GeometryState& g = G();
    switch (g.matrixMode) {
    case MODE_PROJECTION:
        Matrix_Copy(Current(MODE_PROJECTION), g.projectionStack);
        Gfx3D_NotifyProjectionChanged();
        break;
    case MODE_POSITION:
    case MODE_DIRECTION:
        gxStatus.stackError = p >= 31 ? 1 : 0;
        // Restoring by number leaves the stack level alone, so pushes and pops continue from where
        // they were.
        Matrix_Copy(Current(MODE_POSITION), g.positionStack[p & 31]);
        Matrix_Copy(Current(MODE_DIRECTION), g.directionStack[p & 31]);
        break;
    default:
        Matrix_Copy(Current(MODE_TEXTURE), g.textureStack);
        Gfx3D_MarkTexCoordForTextureMatrix();
        break;
    }
}

void Gfx3D_CmdMtxIdentity(u32) {
    GeometryState& g = G();
    switch (g.matrixMode) {
    case MODE_PROJECTION:
        Matrix_SetIdentity(Current(MODE_PROJECTION));
        Gfx3D_NotifyProjectionChanged();
        break;
    case MODE_POSITION:
        Matrix_SetIdentity(Current(MODE_POSITION));
        break;
    // Both matrices are reset, in line with loads in this mode.
    case MODE_DIRECTION:
        Matrix_SetIdentity(Current(MODE_POSITION));
        Matrix_SetIdentity(Current(MODE_DIRECTION));
        break;
    default:
        Matrix_SetIdentity(Current(MODE_TEXTURE));
        Gfx3D_MarkTexCoordForTextureMatrix();
        break;
    }
}

void Gfx3D_CmdMtxLoad4x4(u32 p) {
    LoadParam(p, Shape::M4x4);
}
void Gfx3D_CmdMtxLoad4x3(u32 p) {
    LoadParam(p, Shape::M4x3);
}
void Gfx3D_CmdMtxMult4x4(u32 p) {
    MultParam(p, Shape::M4x4);
}
void Gfx3D_CmdMtxMult4x3(u32 p) {
    MultParam(p, Shape::M4x3);
}
void Gfx3D_CmdMtxMult3x3(u32 p) {
    MultParam(p, Shape::M3x3);
}

void Gfx3D_CmdMtxScale(u32 p) {
    GeometryState& g = G();
    // Words arrive as x, y, z; nothing is applied until the third.
    g.scaleStaging[g.scaleIndex++ % 3] = (s32)p;
    if (g.scaleIndex < 3) return;
    g.scaleIndex = 0;
    const s32 x = g.scaleStaging[0], y = g.scaleStaging[1], z = g.scaleStaging[2];
    // Mode 2 scales the position matrix only: the direction matrix keeps unit-length normals.
    const u32 mode = g.matrixMode == MODE_DIRECTION ? MODE_POSITION : g.matrixMode;
    Matrix_Scale(Current(mode), x, y, z);
    // Scaling the texture matrix changes the coordinates of every source but 0.
    if (mode == MODE_TEXTURE) Gfx3D_MarkTexCoordForTextureMatrix();
}

void Gfx3D_CmdMtxTrans(u32 p) {
    GeometryState& g = G();
    g.transStaging[g.transIndex++ % 3] = (s32)p;
    if (g.transIndex < 3) return;
    g.transIndex = 0;
    const s32 x = g.transStaging[0], y = g.transStaging[1], z = g.transStaging[2];
    switch (g.matrixMode) {
    // Unlike a scale, a translation in mode 2 is applied to both matrices.
    case MODE_DIRECTION:
        Matrix_Translate(Current(MODE_DIRECTION), x, y, z);
        Matrix_Translate(Current(MODE_POSITION), x, y, z);
        break;
    case MODE_TEXTURE:
        Matrix_Translate(Current(MODE_TEXTURE), x, y, z);
        Gfx3D_MarkTexCoordForTextureMatrix();
        break;
    default:
        Matrix_Translate(Current(g.matrixMode), x, y, z);
        break;
    }
}

// Computes one element of position times projection on each read, so the result follows the
// current matrices without a cached product. Index 6 is row 1, column 2. The order matches
// transforming a point by the position matrix first and the projection matrix second.
s32 Gfx3D_ReadClipMatrixResult(u32 index) {
    const GeometryState& g = G();
    const u32 row = (index >> 2) & 3, col = index & 3;
    s64 sum = 0;
    // The sum is formed unsigned so that it wraps at 64 bits without undefined behaviour.
    for (u32 k = 0; k < 4; ++k)
        sum = (s64)((u64)sum + (u64)((s64)g.matrix[MODE_POSITION][row * 4 + k] *
                                     g.matrix[MODE_PROJECTION][k * 4 + col]));
    return Fx_SaturateShift12(sum);
}

s32 Gfx3D_ReadVectorMatrixResult(u32 index) {
    // Maps nine consecutive indices to the upper 3x3 part, skipping column 3: index 3 reads
    // element 4 and index 8 reads element 10.
    const u32 i = index % 9;
    return G().matrix[MODE_DIRECTION][(i / 3) * 4 + i % 3];
}

u32 Gfx3D_GetMatrixMode() {
    return G().matrixMode;
}

u32 Gfx3D_GetStackLevel(u32 which) {
    const GeometryState& g = G();
    switch (which) {
    case 0:
        return g.projectionLevel & 1;
    case 1:
        // The mask hides the overflow range: level 32 is reported as 0, and only the error flag
        // tells them apart.
        return g.positionLevel & 31;
    case 2:
        return g.directionLevel & 31;
    default:
        return g.textureLevel & 1;
    }
}

void Gfx3D_ClearProjectionStackLevel() {
    // Only the level is cleared; the stored matrix and the error flag stay.
    G().projectionLevel = 0;
}

void Gfx3D_GetMatrix(u32 mode, s32* out) {
    Matrix_Copy(out, Current(mode & 3));
}

void Gfx3D_GetStackMatrix(u32 kind, u32 entry, s32* out) {
    // An entry above 31 leaves out untouched, so the caller cannot rely on it having been filled.
    // The check also applies to the projection and texture stacks, which otherwise ignore the
    // entry.
    if (entry > 31) return;
    GeometryState& g = G();
    const s32* src = kind == 0   ? g.projectionStack
                     : kind == 1 ? g.positionStack[entry]
                     : kind == 2 ? g.directionStack[entry]
                                 : g.textureStack;
    Matrix_Copy(out, src);
}

void Gfx3D_SetStackMatrix(u32 kind, u32 entry, const s32* in) {
    // An entry above 31 is ignored without an error flag.
    if (entry > 31) return;
    GeometryState& g = G();
    s32* dst = kind == 0   ? g.projectionStack
               : kind == 1 ? g.positionStack[entry]
               : kind == 2 ? g.directionStack[entry]
                           : g.textureStack;
    // Only the stack entry changes; the current matrix takes it over at the next pop or restore
    // that reads it.
    Matrix_Copy(dst, in);
}
