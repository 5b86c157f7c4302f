// The clipped list of a frame: clip, partition into opaque and translucent polygons, sort by the
// vertical extent of each polygon's own vertices.
#include <algorithm>

#include "gfx3d/gfx3d.h"

namespace {
// These arrays keep their contents after the call, because the comparator reads the first one.
// polygonSortOrder holds positions in it, so sorting moves 2-byte indices and not whole polygons
// with their vertices.
ClippedPolygon3D unsortedClippedPolygons[CLIPPED_POLYGON_CAPACITY];
u16 polygonSortOrder[CLIPPED_POLYGON_CAPACITY];
// Both key arrays are indexed by a polygon's place in polygonList, not by its place in the clipped
// list.
s64 polygonSortKeyTop[POLYGON_LIST_CAPACITY];
s64 polygonSortKeyBottom[POLYGON_LIST_CAPACITY];

s64 VertexKey(const Vertex3D& v) {
    // Smaller keys are higher up: y = w gives 0, y = 0 gives 2048 and y = -w gives 4096. A vertex
    // outside the view leaves that range, as y = 2w gives -2048. A zero w uses raw y to avoid the
    // division.
    const s64 y = v.y, w = v.w;
    const s64 yNorm = w != 0 ? ((y + w) * 4096) / (2 * w) : y;
    return 4096 - yNorm;
}
} // namespace

s64* Gfx3D_PolygonSortKeys(bool bottom) {
    return bottom ? polygonSortKeyBottom : polygonSortKeyTop;
}

bool Gfx3D_PolygonSortLess(u32 a, u32 b) {
    const u16 pa = unsortedClippedPolygons[a].polygonIndex, pb = unsortedClippedPolygons[b].polygonIndex;
    // The lower bottom key goes first, then the lower top key. The final tie falls back to clip
    // order, which keeps the result repeatable although std::sort is not stable.
    if (polygonSortKeyBottom[pa] != polygonSortKeyBottom[pb])
        return polygonSortKeyBottom[pa] < polygonSortKeyBottom[pb];
    if (polygonSortKeyTop[pa] != polygonSortKeyTop[pb]) return polygonSortKeyTop[pa] < polygonSortKeyTop[pb];
    return a < b;
}

void Gfx3D_ClipAndSortLists(ClipMode mode, const Gfx3DRenderState& state, GeometryLists3D& lists) {
    const u64 count = Gfx3D_ClipPolygonList(mode, lists, unsortedClippedPolygons);
    lists.clippedPolygonCount = count;

    // Two passes keep the clipper's order inside each group, which is the final translucent order
    // when SWAP_MANUAL_SORT is set.
    u64 n = 0;
    for (u64 j = 0; j < count; ++j)
        if (!lists.polygonList[unsortedClippedPolygons[j].polygonIndex].IsTranslucent())
            polygonSortOrder[n++] = (u16)j;
    lists.opaquePolygonCount = n;
    for (u64 j = 0; j < count; ++j)
        if (lists.polygonList[unsortedClippedPolygons[j].polygonIndex].IsTranslucent())
            polygonSortOrder[n++] = (u16)j;

    for (u64 j = 0; j < count; ++j) {
        const u16 pi = unsortedClippedPolygons[j].polygonIndex;
        const Polygon3D& poly = lists.polygonList[pi];
        const u32 vc = poly.vertexCount == 4 ? 4 : 3;
        // Keys come from the unclipped vertices, so cutting a polygon at the view edge does not
        // change its place.
        s64 top = VertexKey(lists.vertexList[poly.vertexIndices[0]]), bottom = top;
        for (u32 k = 1; k < vc; ++k) {
            const s64 key = VertexKey(lists.vertexList[poly.vertexIndices[k]]);
            top = std::min(top, key);
            bottom = std::max(bottom, key);
        }
        polygonSortKeyTop[pi] = top;
        polygonSortKeyBottom[pi] = bottom;
    }

    auto less = [](u16 a, u16 b) { return Gfx3D_PolygonSortLess(a, b); };
    std::sort(polygonSortOrder, polygonSortOrder + lists.opaquePolygonCount, less);
    if (!(state.swapBuffersParam & SWAP_MANUAL_SORT))
        std::sort(polygonSortOrder + lists.opaquePolygonCount, polygonSortOrder + count, less);

    for (u64 j = 0; j < count; ++j) {
        const ClippedPolygon3D& src = unsortedClippedPolygons[polygonSortOrder[j]];
        ClippedPolygon3D& dst = lists.clippedPolygons[j];
        // In this mode dst keeps its earlier vertexCount and vertices, which do not belong to this
        // polygon.
        if (mode == CLIP_MODE_VISIBILITY_ONLY) {
            dst.polygonIndex = src.polygonIndex;
            dst.backFacing = src.backFacing;
        } else {
            dst.polygonIndex = src.polygonIndex;
            dst.vertexCount = src.vertexCount;
            dst.backFacing = src.backFacing;
            std::copy(src.vertices, src.vertices + src.vertexCount, dst.vertices);
        }
    }
}
