// Lens flares: five sprites along the line from a light through a focus point,
// drawn while the light projects inside the screen.
//
// The sprites are 4 x 4 world units, turned to the camera by the billboard matrix
// (OrientationMatrix of the camera). The caller sets blending and depth states.
#pragma once

#include "math/matrix.h"
#include "math/vector.h"
#include "platform/d3d7.h"

// The sprite every flare draws: colour 0x80FFFFFF, strip order.
extern D3DLVERTEX flareQuad[4];

// Where sprite number sprite (0 to 4, draw order) of the flare of light L with
// focus F lies.
Vector3 FlareSpritePosition(const Vector3& L, const Vector3& F, int sprite);
// The registry name of the texture of sprite number sprite (0 to 4).
const char* FlareSpriteTexture(int sprite);
// Whether L lies on screen through VIEW x PROJECTION: both projected x and y
// within [-1, 1].
bool FlareOnScreen(const Vector3& L, const Matrix4& viewProjection);

// Reads VIEW and PROJECTION from the device and, when the light is on screen,
// draws the five sprites in order.
void DrawLensFlare(const Vector3& lightPosition, const Vector3& focus, const Matrix4& billboard,
                   IDirect3DDevice7* device);
