#include "parts/lens_flare.h"

#include <cstring>

#include "textures/texture_registry.h"

D3DLVERTEX flareQuad[4] = {
    D3DLVERTEX(D3DVECTOR{-2.0f, 2.0f, 0.0f}, 0x80FFFFFF, 0, 0.0f, 0.0f),
    D3DLVERTEX(D3DVECTOR{2.0f, 2.0f, 0.0f}, 0x80FFFFFF, 0, 1.0f, 0.0f),
    D3DLVERTEX(D3DVECTOR{-2.0f, -2.0f, 0.0f}, 0x80FFFFFF, 0, 0.0f, 1.0f),
    D3DLVERTEX(D3DVECTOR{2.0f, -2.0f, 0.0f}, 0x80FFFFFF, 0, 1.0f, 1.0f),
};

namespace {

struct FlareSprite {
    const char* texture;
    float along;  // fraction of the light-to-focus distance
};

constexpr FlareSprite kFlareSprites[5] = {
    {"data\\lens\\lens03.jpg", 0.4f},  {"data\\lens\\lens04.jpg", 0.2f},
    {"data\\lens\\lens05.jpg", -0.2f}, {"data\\lens\\lens01.jpg", 0.8f},
    {"data\\lens\\lens02.jpg", 0.6f},
};

Matrix4 ReadTransform(IDirect3DDevice7* device, D3DTRANSFORMSTATETYPE which) {
    D3DMATRIX d3d;
    device->GetTransform(which, &d3d);
    Matrix4 m;
    static_assert(sizeof m.m == sizeof d3d, "Matrix4 has the layout of D3DMATRIX");
    std::memcpy(m.m, &d3d, sizeof m.m);
    return m;
}

}  // namespace

Vector3 FlareSpritePosition(const Vector3& L, const Vector3& F, int sprite) {
    const Vector3 toFocus = Subtract(F, L);
    const float dist = Length(toFocus);
    const Vector3 dir = Normalize(toFocus);
    return Add(L, Scale(kFlareSprites[sprite].along * dist, dir));
}

const char* FlareSpriteTexture(int sprite) {
    return kFlareSprites[sprite].texture;
}

bool FlareOnScreen(const Vector3& L, const Matrix4& viewProjection) {
    const Vector3 s = TransformPoint(L, viewProjection);
    return s.x >= -1.0f && s.x <= 1.0f && s.y >= -1.0f && s.y <= 1.0f;
}

void DrawLensFlare(const Vector3& lightPosition, const Vector3& focus, const Matrix4& billboard,
                   IDirect3DDevice7* device) {
    const Matrix4 viewProjection = Multiply(ReadTransform(device, D3DTRANSFORMSTATE_VIEW),
                                            ReadTransform(device, D3DTRANSFORMSTATE_PROJECTION));
    if (!FlareOnScreen(lightPosition, viewProjection))
        return;
    for (int sprite = 0; sprite < 5; ++sprite) {
        device->SetTexture(0, FindTexture(FlareSpriteTexture(sprite)));
        D3DMATRIX world = ToD3DMatrix(Multiply(
            billboard, TranslationMatrix(FlareSpritePosition(lightPosition, focus, sprite))));
        device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, flareQuad, 4, 0);
    }
}
