// The shader variant a draw's states name (shaders.h) and its uniforms: each
// group computed from the device's tables when it changed, and sent only
// where the program does not already hold the group's current values.
#include <cmath>
#include <cstring>

#include "platform/device.h"
#include "platform/program_cache.h"

namespace platform {

namespace {

// Turns the device's matrices, lights, material and stage states into shader-ready values, picks
// the program that matches them, and fills in its uniforms. Each compute step ends by giving its
// uniform group a fresh stamp, and every program remembers the stamps it was last filled with, so
// the upload compares numbers instead of values. Prepare fixes the order: the compute steps run
// first, SelectProgram follows because it reads the light count and types, and UploadUniforms
// comes last, once the program is current. Matrices stay in Direct3D's row-vector layout
// throughout, with translation in elements 12 to 14.
const float* Floats(const D3DMATRIX& m) {
    return &m._11;
}

// Row-vector order: the product applies a first and b second, so Multiply(world_, view_) takes a
// vertex from model to world to camera space. Swapping the arguments gives a different transform.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX out{};
    const float* x = Floats(a);
    const float* y = Floats(b);
    float* o = &out._11;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += x[r * 4 + k] * y[k * 4 + c];
            o[r * 4 + c] = sum;
        }
    return out;
}

// General 4 x 4 inverse by cofactors; a singular matrix gives the identity.
void Invert4(const float* m, double* out) {
    double inv[16];
    // inv becomes the adjugate: each entry is the signed 3 x 3 minor of the transposed position.
    // The formula holds for row-major and column-major storage alike, since the inverse of a
    // transpose is the transpose of the inverse.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands the determinant along the first row of m, reusing the cofactors already in the first
    // column of inv.
    double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // The threshold is absolute and guards the division below. ComputeClipPlanes then leaves its
    // planes unchanged when the view matrix has no usable inverse.
    if (std::fabs(det) < 1e-30) {
        for (int i = 0; i < 16; ++i)
            out[i] = (i % 5 == 0) ? 1.0 : 0.0;
        return;
    }
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] / det;
}

}  // namespace

void Device::Stamp(UniformGroup group) {
    // One counter for every device: a stamp names one set of values for good.
    static uint64_t next = 0;
    // Incremented before use, so the first stamp is 1 and 0 keeps meaning "not stamped yet", which
    // ApplyViewport tests for. Stamping a group again makes every program reload it at its next
    // upload, even if the values came out equal.
    stamps_[group] = ++next;
}

// Runs from Prepare, or earlier from SurelyUnclipped, which needs the matrix for its clip test and
// clears the dirty bit so that Prepare does not repeat the work. Lights and clip planes are kept
// in camera space and depend on the view alone, so a new world matrix does not touch them.
void Device::ComputeWorldView() {
    D3DMATRIX wv = Multiply(world_, view_);
    std::memcpy(worldView_, Floats(wv), sizeof worldView_);
    // The inverse is put off until UploadUniforms meets a program that has a normal matrix.
    normalMatrixStale_ = true;
    Stamp(kGroupWorldView);
}

void Device::ComputeNormalMatrix() {
    normalMatrixStale_ = false;
    // Normals move through the inverse transpose of world x view.
    const float* m = worldView_;
    // Takes the upper 3 x 3 part and skips the translation, which must not move a normal. Doubles
    // limit the rounding in the cofactors.
    double a = m[0], b = m[1], cc = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9],
           i = m[10];
    double det = a * (e * i - f * h) - b * (d * i - f * g) + cc * (d * h - e * g);
    // The identity stays in place when the matrix is singular, for instance when a scale of 0
    // flattens the model.
    float n[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (std::fabs(det) > 1e-30) {
        // Cofactor matrix / det is the inverse transpose.
        double cof[9] = {e * i - f * h,     -(d * i - f * g),  d * h - e * g,
                         -(b * i - cc * h), a * i - cc * g,    -(a * h - b * g),
                         b * f - cc * e,    -(a * f - cc * d), a * e - b * d};
        // A scale of 2 along x has determinant 2 and diagonal cofactors 1, 2, 2, giving 0.5, 1, 1:
        // normals shrink along the stretched axis and so stay perpendicular to the surface. Their
        // length is not kept.
        for (int k = 0; k < 9; ++k)
            n[k] = static_cast<float>(cof[k] / det);
    }
    std::memcpy(normalMatrix_, n, sizeof normalMatrix_);
}

void Device::ComputeClipPlanes() {
    // World-space planes into camera space: P' = inverse(view) * P.
    double inv[16];
    // A camera-space point times inverse(view) is the world point, so moving the inverse over to
    // the plane gives the same signed distance. With a view that adds 5 to z, the world plane z =
    // 2, (0, 0, 1, -2), becomes (0, 0, 1, -7), which is z = 7 in camera space.
    Invert4(Floats(view_), inv);
    // Disabled planes are converted too; the enable bits go into the variant's clip mask in
    // SelectProgram.
    for (int p = 0; p < kMaxClipPlanes; ++p)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += inv[r * 4 + k] * clipPlanes_[p][k];
            cameraClipPlanes_[p][r] = static_cast<float>(sum);
        }
    Stamp(kGroupClipPlanes);
}

void Device::ComputeLights() {
    LightValues& out = lightValues_;
    // Clears the slots left over from a longer light list.
    out = LightValues{};
    const float* v = Floats(view_);
    int count = 0;
    for (const Light& entry : lights_) {
        // Enabled lights are packed in table order: entries 0 and 2 enabled fill slots 0 and 1.
        // Once kMaxLights slots are taken, further enabled lights are dropped.
        if (!entry.enabled || count == kMaxLights)
            continue;
        const D3DLIGHT7& l = entry.light;
        const D3DVECTOR& p = l.dvPosition;
        const D3DVECTOR& d = l.dvDirection;
        float* position = out.position[count];
        float* direction = out.direction[count];
        for (int c = 0; c < 3; ++c) {
            // A position takes the view's translation row, v[12 + c]; a direction on the next line
            // must not.
            position[c] = p.x * v[c] + p.y * v[4 + c] + p.z * v[8 + c] + v[12 + c];
            direction[c] = d.x * v[c] + d.y * v[4 + c] + d.z * v[8 + c];
        }
        float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                 direction[2] * direction[2]);
        // A zero direction stays zero instead of becoming NaN through a division by zero.
        if (length > 0.0f)
            for (int c = 0; c < 3; ++c)
                direction[c] /= length;
        // Anything but spot and directional lights as a point light.
        out.type[count] = l.dltType == D3DLIGHT_DIRECTIONAL ? 3
                          : l.dltType == D3DLIGHT_SPOT      ? 2
                                                            : 1;
        // The fourth components carry extra data: the type beside the position and the range
        // beside the direction. The same type number also goes into the variant key.
        position[3] = static_cast<float>(out.type[count]);
        // A directional light has no range in Direct3D, so the largest permitted value takes the
        // place of dvRange.
        direction[3] = l.dltType == D3DLIGHT_DIRECTIONAL ? D3DLIGHT_RANGE_MAX : l.dvRange;
        const D3DCOLORVALUE* colours[3] = {&l.dcvDiffuse, &l.dcvSpecular, &l.dcvAmbient};
        float* targets[3] = {out.diffuse[count], out.specular[count], out.ambient[count]};
        for (int k = 0; k < 3; ++k) {
            targets[k][0] = colours[k]->r;
            targets[k][1] = colours[k]->g;
            targets[k][2] = colours[k]->b;
            targets[k][3] = colours[k]->a;
        }
        out.attenuation[count][0] = l.dvAttenuation0;
        out.attenuation[count][1] = l.dvAttenuation1;
        out.attenuation[count][2] = l.dvAttenuation2;
        out.attenuation[count][3] = l.dvFalloff;
        // Theta and phi are full cone angles in radians, while an angle from the axis is measured
        // to half the cone. A theta of 60 degrees is stored as cos 30, about 0.866. The wider
        // outer cone has the smaller cosine.
        out.spot[count][0] = std::cos(l.dvTheta * 0.5f);
        out.spot[count][1] = std::cos(l.dvPhi * 0.5f);
        ++count;
    }
    out.count = count;
    Stamp(kGroupLights);
}

// Only the ambient render state needs unpacking; the material is read straight from material_ at
// upload. The stamp covers both, so a changed material reaches a program only after this has run.
void Device::ComputeMaterial() {
    ColorOf(renderStates_[D3DRENDERSTATE_AMBIENT], globalAmbient_);
    Stamp(kGroupMaterial);
}

void Device::ApplyStage() {
    const DWORD* rs = renderStates_;
    Surface* texture = textures_[0];
    // Prepare makes this same bind itself when the stage is not dirty, so the texture is bound on
    // either path.
    gl::Cache().BindTexture(0, texture != nullptr ? texture->SampledTexture() : 0);
    StageValues& out = stageValues_;
    ColorOf(rs[D3DRENDERSTATE_TEXTUREFACTOR], out.factor);
    out.key[0] = out.key[1] = out.key[2] = 0.0f;
    if (texture != nullptr && texture->hasSourceKey) {
        uint8_t bytes[4];
        // The key is a raw texel in the texture's own format, so it is decoded as one. Copying
        // from the start of the DWORD puts the low byte first on a little-endian machine, as in a
        // stored texel.
        std::memcpy(bytes, &texture->sourceKey.dwColorSpaceLowValue, 4);
        uint32_t argb = DecodeTexel(texture->format, bytes);
        // Scaled to 0..1 with alpha left out: a decoded 0xFFFF00FF gives 1, 0, 1.
        out.key[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
        out.key[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
        out.key[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    }
    // The reference keeps its 0..255 scale, unlike the key colour. Only the low byte counts, so
    // 0x180 becomes 128.
    out.alphaRef = static_cast<float>(rs[D3DRENDERSTATE_ALPHAREF] & 0xFF);
    Stamp(kGroupStage);
}

namespace {

// D3DTOP_* as the fragment stage draws it: the documented 1..16, anything else
// as MODULATE (what the stage does with an operation it does not know).
uint8_t StageOp(DWORD op) {
    // Both 0 and 24 come out as MODULATE, 4, so unknown operations share one variant.
    return op >= D3DTOP_DISABLE && op <= 16 ? static_cast<uint8_t>(op)
                                            : static_cast<uint8_t>(D3DTOP_MODULATE);
}

// D3DTA_*: the selector (diffuse, current and unknown ones read the diffuse
// colour at stage 0) and the complement and alpha-replicate modifiers.
uint8_t StageArg(DWORD arg) {
    DWORD which = arg & 15;
    if (which != D3DTA_TEXTURE && which != D3DTA_TFACTOR && which != D3DTA_SPECULAR)
        which = D3DTA_DIFFUSE;
    // CURRENT with the complement modifier, 0x11, becomes 0x10, the same as DIFFUSE with it. Bits
    // outside the selector and these two modifiers are dropped so that they cannot split the key.
    return static_cast<uint8_t>(which | (arg & 0x30));
}

// The stage's operation with the arguments it does not read set to zero.
void StageOperation(DWORD op, DWORD arg1, DWORD arg2, uint8_t* outOp, uint8_t* outArg1,
                    uint8_t* outArg2) {
    *outOp = StageOp(op);
    *outArg1 = *outOp == D3DTOP_DISABLE || *outOp == D3DTOP_SELECTARG2 ? 0 : StageArg(arg1);
    *outArg2 = *outOp == D3DTOP_DISABLE || *outOp == D3DTOP_SELECTARG1 ? 0 : StageArg(arg2);
}

// Border shares a value with clamp, and any unlisted mode counts as wrap, matching the default in
// AddressOf.
uint8_t KeyAddress(DWORD a) {
    if (a == D3DTADDRESS_MIRROR)
        return 2;
    if (a == D3DTADDRESS_CLAMP || a == D3DTADDRESS_BORDER)
        return 3;
    return 1;
}

}  // namespace

// Fields are filled in only where they matter and otherwise keep their defaults, so states that
// make no difference to a draw lead to the same key and the same program.
void Device::SelectProgram(DWORD fvf) {
    const DWORD* rs = renderStates_;
    const DWORD* ts = stageStates_[0];
    VertexVariant v;
    v.deviceTransforms = (fvf & 0x00E) == D3DFVF_XYZ;
    v.hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    v.hasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
    // Pre-transformed vertices are already in screen space: normals, clip planes and lighting do
    // not apply to them, whatever the render states say.
    if (v.deviceTransforms) {
        v.hasNormal = (fvf & D3DFVF_NORMAL) != 0;
        v.clipMask =
            static_cast<uint8_t>(rs[D3DRENDERSTATE_CLIPPLANEENABLE] & ((1u << kMaxClipPlanes) - 1));
        v.lighting = rs[D3DRENDERSTATE_LIGHTING] != FALSE;
    }
    if (v.lighting) {
        v.specularEnable = rs[D3DRENDERSTATE_SPECULARENABLE] != FALSE;
        v.localViewer = rs[D3DRENDERSTATE_LOCALVIEWER] != FALSE;
        v.normalize = v.hasNormal && rs[D3DRENDERSTATE_NORMALIZENORMALS] != FALSE;
        // With COLORVERTEX off every colour comes from the material; a vertex
        // colour the vertex does not have is the material's too.
        const bool vertexColour = rs[D3DRENDERSTATE_COLORVERTEX] != FALSE;
        const D3DRENDERSTATETYPE sources[4] = {
            D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DRENDERSTATE_SPECULARMATERIALSOURCE,
            D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DRENDERSTATE_EMISSIVEMATERIALSOURCE};
        for (int i = 0; i < 4; ++i) {
            const DWORD s = vertexColour ? rs[sources[i]] : D3DMCS_MATERIAL;
            // 1 is the vertex's diffuse colour, 2 its specular colour and 0 the material. COLOR2
            // on a vertex without specular therefore gives 0.
            v.materialSource[i] = s == D3DMCS_COLOR1 && v.hasDiffuse    ? 1
                                  : s == D3DMCS_COLOR2 && v.hasSpecular ? 2
                                                                        : 0;
        }
        // Count and types come from the last ComputeLights, which must precede this call. Moving
        // or recolouring a light changes uniforms only; adding one or changing its type selects
        // another program.
        v.lightCount = static_cast<uint8_t>(lightValues_.count);
        for (int i = 0; i < lightValues_.count; ++i)
            v.lightType[i] = lightValues_.type[i];
    }
    FragmentVariant f;
    Surface* texture = textures_[0];
    f.texture = texture != nullptr;
    f.flat = rs[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
    f.addSpecular = rs[D3DRENDERSTATE_SPECULARENABLE] != FALSE;
    // A disabled test or a function outside NEVER..ALWAYS leaves alphaFunc at its default.
    if (rs[D3DRENDERSTATE_ALPHATESTENABLE] != FALSE &&
        rs[D3DRENDERSTATE_ALPHAFUNC] >= D3DCMP_NEVER &&
        rs[D3DRENDERSTATE_ALPHAFUNC] <= D3DCMP_ALWAYS)
        f.alphaFunc = static_cast<uint8_t>(rs[D3DRENDERSTATE_ALPHAFUNC]);
    if (f.texture) {
        f.colorKey = texture->hasSourceKey && rs[D3DRENDERSTATE_COLORKEYENABLE] != FALSE;
        if (f.colorKey) {
            f.addressU = KeyAddress(ts[D3DTSS_ADDRESSU]);
            f.addressV = KeyAddress(ts[D3DTSS_ADDRESSV]);
        }
        StageOperation(ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2], &f.colorOp,
                       &f.colorArg1, &f.colorArg2);
        StageOperation(ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2], &f.alphaOp,
                       &f.alphaArg1, &f.alphaArg2);
    }
    const ProgramKey key = PackKey(v, f);
    // A null program is looked up again even under an unchanged key. key_ is kept because
    // UseBatchedProgram derives the batched variant from it.
    if (key != key_ || program_ == nullptr) {
        key_ = key;
        program_ = FindProgram(key);
    }
    // Only the planes the variant writes are enabled, and only for vertices
    // the device transforms.
    gl::Cache().ClipDistances(v.clipMask);
}

// Needs program_ to be non-null and already current, because glUniform calls write to the current
// program. UseBatchedProgram swaps program_ for its batched one for the length of this call.
void Device::UploadUniforms() {
    ShaderProgram& p = *program_;
    uint64_t* has = p.stamps;
    // Uniform values stay with their program, so switching from A to B and back sends A nothing
    // unless a stamp moved meanwhile. The group is marked as held even if the variant lacks some
    // of its uniforms, as a linked program does not gain them later.
    if (has[kGroupViewport] != stamps_[kGroupViewport]) {
        has[kGroupViewport] = stamps_[kGroupViewport];
        if (p.screen >= 0)
            glUniform4fv(p.screen, 1, viewportValues_.screen);
        glUniform2fv(p.pixelOffset, 1, viewportValues_.pixelOffset);
    }
    if (has[kGroupWorldView] != stamps_[kGroupWorldView]) {
        has[kGroupWorldView] = stamps_[kGroupWorldView];
        // A negative location means the variant has no such uniform. GL_FALSE makes GL read the
        // row-major array as columns, which transposes it: matrix times column vector in the
        // shader equals Direct3D's row vector times matrix.
        if (p.worldView >= 0)
            glUniformMatrix4fv(p.worldView, 1, GL_FALSE, worldView_);
        // Only lit variants with normals read it; the many unlit draws that
        // each move their own quad do not pay for the inverse.
        if (p.normalMatrix >= 0) {
            // Computed at most once per world-view matrix, however many programs then take it.
            if (normalMatrixStale_)
                ComputeNormalMatrix();
            glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, normalMatrix_);
        }
    }
    // The projection needs no compute step: Prepare just stamps the group, and the matrix is sent
    // as the device holds it.
    if (has[kGroupProjection] != stamps_[kGroupProjection]) {
        has[kGroupProjection] = stamps_[kGroupProjection];
        if (p.projection >= 0)
            glUniformMatrix4fv(p.projection, 1, GL_FALSE, Floats(projection_));
    }
    if (has[kGroupClipPlanes] != stamps_[kGroupClipPlanes]) {
        has[kGroupClipPlanes] = stamps_[kGroupClipPlanes];
        if (p.clipPlanes >= 0)
            glUniform4fv(p.clipPlanes, kMaxClipPlanes, &cameraClipPlanes_[0][0]);
    }
    if (has[kGroupLights] != stamps_[kGroupLights]) {
        has[kGroupLights] = stamps_[kGroupLights];
        const LightValues& l = lightValues_;
        // The variant is made for exactly this many lights.
        if (l.count > 0) {
            auto upload4 = [&](GLint at, const float(*values)[4]) {
                if (at >= 0)
                    glUniform4fv(at, l.count, &values[0][0]);
            };
            upload4(p.lightPosition, l.position);
            upload4(p.lightDirection, l.direction);
            upload4(p.lightDiffuse, l.diffuse);
            upload4(p.lightSpecular, l.specular);
            upload4(p.lightAmbient, l.ambient);
            upload4(p.lightAttenuation, l.attenuation);
            if (p.lightSpot >= 0)
                glUniform2fv(p.lightSpot, l.count, &l.spot[0][0]);
        }
    }
    if (has[kGroupMaterial] != stamps_[kGroupMaterial]) {
        has[kGroupMaterial] = stamps_[kGroupMaterial];
        const D3DMATERIAL7& m = material_;
        auto upload = [](GLint at, const D3DCOLORVALUE& c) {
            if (at >= 0)
                glUniform4f(at, c.r, c.g, c.b, c.a);
        };
        upload(p.materialDiffuse, m.diffuse);
        upload(p.materialAmbient, m.ambient);
        upload(p.materialSpecular, m.specular);
        upload(p.materialEmissive, m.emissive);
        if (p.materialPower >= 0)
            glUniform1f(p.materialPower, m.power);
        if (p.globalAmbient >= 0)
            glUniform4fv(p.globalAmbient, 1, globalAmbient_);
    }
    if (has[kGroupStage] != stamps_[kGroupStage]) {
        has[kGroupStage] = stamps_[kGroupStage];
        if (p.textureFactor >= 0)
            glUniform4fv(p.textureFactor, 1, stageValues_.factor);
        if (p.keyColor >= 0)
            glUniform3fv(p.keyColor, 1, stageValues_.key);
        if (p.alphaRef >= 0)
            glUniform1f(p.alphaRef, stageValues_.alphaRef);
    }
}

}  // namespace platform
