#include "parts/shadow_volumes.h"

#include "display/draw_helpers.h"
#include "math/matrix.h"

namespace {

bool HasCorner(const std::uint16_t* triangle, std::uint16_t index) {
    return triangle[0] == index || triangle[1] == index || triangle[2] == index;
}

// The triangle turns its front to the light: its corners run counter-clockwise in
// the light's x-y plane (y up), which is clockwise on a screen whose y runs down.
bool FacesLight(const D3DVERTEX* v, const std::uint16_t* triangle) {
    const D3DVERTEX& p0 = v[triangle[0]];
    const D3DVERTEX& p1 = v[triangle[1]];
    const D3DVERTEX& p2 = v[triangle[2]];
    return (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x) > 0.0f;
}

D3DVERTEX Extruded(const D3DVERTEX& v, const Vector3& lightPosition) {
    const Vector3 away = Normalize(Subtract(Vector3(v.x, v.y, v.z), lightPosition));
    D3DVERTEX moved = v;
    moved.x = v.x + kShadowExtrusion * away.x;
    moved.y = v.y + kShadowExtrusion * away.y;
    moved.z = v.z + kShadowExtrusion * away.z;
    return moved;
}

}  // namespace

void BuildAdjacency(const O3DMesh* source, std::uint16_t* adjacency) {
    const std::uint32_t triangles = source->indexCount / 3u;
    const std::uint16_t* indices = source->indices;
    for (std::uint32_t t = 0; t < triangles; ++t) {
        const std::uint16_t* corners = indices + 3 * t;
        for (int e = 0; e < 3; ++e) {
            const std::uint16_t a = corners[e];
            const std::uint16_t b = corners[(e + 1) % 3];
            std::uint16_t neighbour = kNoNeighbour;
            for (std::uint32_t k = 0; k < triangles; ++k) {
                if (k == t)
                    continue;
                const std::uint16_t* other = indices + 3 * k;
                if (HasCorner(other, a) && HasCorner(other, b))
                    neighbour = static_cast<std::uint16_t>(k);
            }
            adjacency[3 * t + e] = neighbour;
        }
    }
}

std::uint32_t BuildShadowVolume(const O3DMesh* source, O3DMesh* lightSpace,
                                const std::uint16_t* adjacency, const Vector3& lightPosition,
                                D3DVERTEX* buffer, std::uint32_t capacity) {
    const std::uint32_t triangles = source->indexCount / 3u;
    const std::uint16_t* indices = source->indices;
    const D3DVERTEX* seen = lightSpace->vertices;
    std::uint32_t count = 0;
    for (std::uint32_t t = 0; t < triangles; ++t) {
        if (!FacesLight(seen, indices + 3 * t))
            continue;
        for (int e = 0; e < 3; ++e) {
            const std::uint16_t neighbour = adjacency[3 * t + e];
            if (neighbour != kNoNeighbour && FacesLight(seen, indices + 3 * neighbour))
                continue;
            // A full buffer keeps the edges it holds; the rest of the outline is lost
            // rather than written past its end.
            if (count + 6 > capacity)
                return count;
            const D3DVERTEX& a = source->vertices[indices[3 * t + e]];
            const D3DVERTEX& b = source->vertices[indices[3 * t + (e + 1) % 3]];
            const D3DVERTEX farA = Extruded(a, lightPosition);
            const D3DVERTEX farB = Extruded(b, lightPosition);
            buffer[count++] = a;
            buffer[count++] = b;
            buffer[count++] = farA;
            buffer[count++] = b;
            buffer[count++] = farB;
            buffer[count++] = farA;
        }
    }
    return count;
}

void SetUpShadowCaster(ShadowCaster* caster, const O3DMesh& source) {
    FreeShadowCaster(caster);
    caster->source = source;
    caster->lightSpace.vertices = new D3DVERTEX[source.vertexCount];
    caster->lightSpace.indices = source.indices;
    caster->lightSpace.vertexCount = source.vertexCount;
    caster->lightSpace.indexCount = source.indexCount;
    caster->adjacency = new std::uint16_t[source.indexCount];
    BuildAdjacency(&caster->source, caster->adjacency);
    for (int light = 0; light < kShadowLightCount; ++light) {
        caster->volumes[light] = new D3DVERTEX[kShadowVolumeCapacity];
        caster->volumeCounts[light] = 0;
    }
}

void FreeShadowCaster(ShadowCaster* caster) {
    delete[] caster->lightSpace.vertices;
    delete[] caster->adjacency;
    for (D3DVERTEX*& volume : caster->volumes)
        delete[] volume;
    *caster = ShadowCaster{};
}

void PrepareShadowVolume(ShadowCaster* caster, int light, const Vector3& lightPosition) {
    const O3DMesh& source = caster->source;
    // No vertices, no centre to look at and nothing to cast.
    if (source.vertexCount == 0 || source.vertices == nullptr ||
        caster->volumes[light] == nullptr) {
        caster->volumeCounts[light] = 0;
        return;
    }
    Vector3 sum(0.0f);
    for (std::uint32_t i = 0; i < source.vertexCount; ++i) {
        const D3DVERTEX& v = source.vertices[i];
        sum = Add(sum, Vector3(v.x, v.y, v.z));
    }
    const float n = static_cast<float>(source.vertexCount);
    const Vector3 centre(sum.x / n, sum.y / n, sum.z / n);
    TransformMeshInto(&source, caster->lightSpace.vertices,
                      LookAtMatrix(lightPosition, centre, 0.0f));
    caster->volumeCounts[light] = BuildShadowVolume(&source, &caster->lightSpace, caster->adjacency,
                                                    lightPosition, caster->volumes[light]);
}

void DrawShadowVolume(std::uint32_t count, D3DVERTEX* buffer, IDirect3DDevice7* device) {
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRENDERSTATE_STENCILREF, 1);
    device->SetRenderState(D3DRENDERSTATE_STENCILMASK, 0xFFFFFFFF);
    device->SetRenderState(D3DRENDERSTATE_STENCILWRITEMASK, 0xFFFFFFFF);
    D3DMATRIX identity = ToD3DMatrix(IdentityMatrix());
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
    // Zero times the source plus the target: the colour stays as it is.
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendKeepTarget);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_INCRSAT);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, buffer, count, 0);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CW);
    device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_DECRSAT);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, buffer, count, 0);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
}

void ShadeShadows(IDirect3DDevice7* device) {
    const D3DCOLOR halfBlack = 0x80000000;
    D3DTLVERTEX quad[4] = {
        D3DTLVERTEX(D3DVECTOR{0.0f, 480.0f, 0.5f}, 0.5f, halfBlack, 0, 0.0f, 1.0f),
        D3DTLVERTEX(D3DVECTOR{0.0f, 0.0f, 0.5f}, 0.5f, halfBlack, 0, 0.0f, 0.0f),
        D3DTLVERTEX(D3DVECTOR{640.0f, 480.0f, 0.5f}, 0.5f, halfBlack, 0, 1.0f, 1.0f),
        D3DTLVERTEX(D3DVECTOR{640.0f, 0.0f, 0.5f}, 0.5f, halfBlack, 0, 1.0f, 0.0f),
    };
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, TRUE);
    // Passes where 1 <= stencil: inside at least one volume.
    device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRENDERSTATE_STENCILREF, 1);
    device->SetRenderState(D3DRENDERSTATE_STENCILMASK, 0xFFFFFFFF);
    device->SetRenderState(D3DRENDERSTATE_STENCILWRITEMASK, 0xFFFFFFFF);
    device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRENDERSTATE_STENCILZFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRENDERSTATE_STENCILFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetBlend(device, kBlendOver);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTexture(0, nullptr);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
}
