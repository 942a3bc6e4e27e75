// Plain declarations of the Windows, DirectDraw 7 and Direct3D 7 types, records and
// constants the show uses, with the platform's names and documented values. No
// object lives here: the objects are in d3d7.h. Nothing in this file includes SDL
// or OpenGL, so math and the content generator can use it alone.
//
// Conventions of the platform kept here:
// - Colours are 32-bit 0xAARRGGBB words (D3DCOLOR).
// - D3DMATRIX is row-major, _rc is row r, column c, points are row vectors.
// - Results are HRESULTs: zero or positive for success, negative for failure.
// - DDSURFACEDESC2 keeps its 124 bytes with pointers of either size: on a 64-bit
//   build the reserved word and the 32-bit lpSurface of the original layout are
//   one 64-bit lpSurface; with 32-bit pointers (WebAssembly) the word stays.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using BOOL = int32_t;
using UINT = uint32_t;
using HRESULT = int32_t;
using LPVOID = void*;
using LPWORD = WORD*;
using LPDWORD = DWORD*;
using LPCSTR = const char*;
using D3DVALUE = float;
using D3DCOLOR = DWORD;
using HANDLE = void*;

#ifndef TRUE
// Guarded because TRUE and FALSE are macros that another header may already have defined.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Failure codes have the top bit set and do not fit a positive int32_t, so they need an explicit
// cast: 0x80004005 becomes -2147467259, which is what makes FAILED see it as a failure.
constexpr HRESULT MakeHResult(uint32_t value) {
    return static_cast<HRESULT>(value);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT DD_OK = 0;
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);
// An alias, not a code of its own: it cannot be told from E_FAIL, and a switch with a case for
// both does not compile. The same holds for the other DDERR_ names set from an E_ name.
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
// The codes from here have DirectDraw's facility 0x876 in the upper half and the error number in
// the lower: 0x88760078 is number 120.
constexpr HRESULT DDERR_INVALIDMODE = MakeHResult(0x88760078u);
constexpr HRESULT DDERR_INVALIDOBJECT = MakeHResult(0x88760082u);
constexpr HRESULT DDERR_NOTFOUND = MakeHResult(0x887600FFu);
constexpr HRESULT DDERR_SURFACEBUSY = MakeHResult(0x887601AEu);
constexpr HRESULT DDERR_SURFACELOST = MakeHResult(0x887601C2u);
constexpr HRESULT DDERR_WASSTILLDRAWING = MakeHResult(0x8876021Cu);
constexpr HRESULT DDERR_NOTLOCKED = MakeHResult(0x88760248u);
// Ends up as E_INVALIDARG through DDERR_INVALIDPARAMS, so these three names share one value.
constexpr HRESULT D3DERR_INVALIDCALL = DDERR_INVALIDPARAMS;

// Tests the sign and not equality with S_OK, so a positive result such as 1 still counts as
// success.
inline bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
inline bool FAILED(HRESULT hr) {
    return hr < 0;
}

// 4 + 2 + 2 + 8 bytes, 16 in all with no padding.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const GUID&;
using REFCLSID = const GUID&;
// Compares field by field, the cheap scalar ones first, so that most unequal ids are settled
// before the byte loop.
inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

// inline constexpr gives the program one shared object per id although many sources include this
// header, so references bound to it agree on its address.
inline constexpr GUID IID_IDirectDraw7 = {
    0x15e65ec0, 0x3b9c, 0x11d2, {0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b}};
inline constexpr GUID IID_IDirect3D7 = {
    0xf5049e77, 0x4861, 0x11d2, {0xa4, 0x07, 0x00, 0xa0, 0xc9, 0x06, 0x29, 0xa8}};
// This and the next two ids name kinds of device; they are what the deviceGuid parameters of
// IDirect3D7 take.
inline constexpr GUID IID_IDirect3DHALDevice = {
    0x84e63de0, 0x46aa, 0x11cf, {0x81, 0x6f, 0x00, 0x00, 0xc0, 0x20, 0x15, 0x6e}};
inline constexpr GUID IID_IDirect3DTnLHalDevice = {
    0xf5049e78, 0x4861, 0x11d2, {0xa4, 0x07, 0x00, 0xa0, 0xc9, 0x06, 0x29, 0xa8}};
inline constexpr GUID IID_IDirect3DRGBDevice = {
    0xa4665c60, 0x2673, 0x11cf, {0xa3, 0x1a, 0x00, 0xaa, 0x00, 0xb9, 0x33, 0x56}};

// By the Windows convention right and bottom lie just outside the area, so the width is right -
// left: 0 to 640 covers 640 pixels.
struct RECT {
    LONG left, top, right, bottom;
};
struct POINT {
    LONG x, y;
};

// ---------------------------------------------------------------- Direct3D records

struct D3DVECTOR {
    D3DVALUE x, y, z;
};

struct D3DCOLORVALUE {
    D3DVALUE r, g, b, a;
};

struct D3DRECT {
    LONG x1, y1, x2, y2;
};

// With row vectors the translation sits in the fourth row: x' = x _11 + y _21 + z _31 + _41. Code
// that expects column vectors needs the transpose.
struct D3DMATRIX {
    D3DVALUE _11, _12, _13, _14;
    D3DVALUE _21, _22, _23, _24;
    D3DVALUE _31, _32, _33, _34;
    D3DVALUE _41, _42, _43, _44;
};

// For vertices that the device both transforms and lights: it has a normal and no colour. Field
// order must match D3DFVF_VERTEX.
struct D3DVERTEX {
    D3DVALUE x, y, z;
    D3DVALUE nx, ny, nz;
    D3DVALUE tu, tv;
    // Declaring the other constructor suppresses the implicit default one, and arrays of vertices
    // need it. A plain local or array is left uninitialised, so write every field before drawing.
    D3DVERTEX() = default;
    D3DVERTEX(const D3DVECTOR& v, const D3DVECTOR& n, D3DVALUE u, D3DVALUE w)
        : x(v.x), y(v.y), z(v.z), nx(n.x), ny(n.y), nz(n.z), tu(u), tv(w) {}
};

// For vertices that are transformed but bring their own colours in place of a normal. dwReserved
// is the word D3DFVF_RESERVED1 stands for and brings the record to 32 bytes.
struct D3DLVERTEX {
    D3DVALUE x, y, z;
    DWORD dwReserved;
    D3DCOLOR color;
    D3DCOLOR specular;
    D3DVALUE tu, tv;
    D3DLVERTEX() = default;
    D3DLVERTEX(const D3DVECTOR& v, D3DCOLOR c, D3DCOLOR s, D3DVALUE u, D3DVALUE w)
        : x(v.x), y(v.y), z(v.z), dwReserved(0), color(c), specular(s), tu(u), tv(w) {}
};

// For vertices already in screen space: sx and sy are pixels, rhw is the reciprocal of the
// homogeneous w, and the device neither transforms nor lights them.
struct D3DTLVERTEX {
    D3DVALUE sx, sy, sz;
    D3DVALUE rhw;
    D3DCOLOR color;
    D3DCOLOR specular;
    D3DVALUE tu, tv;
    D3DTLVERTEX() = default;
    D3DTLVERTEX(const D3DVECTOR& v, D3DVALUE w, D3DCOLOR c, D3DCOLOR s, D3DVALUE u, D3DVALUE t)
        : sx(v.x), sy(v.y), sz(v.z), rhw(w), color(c), specular(s), tu(u), tv(t) {}
};

// Eight 4-byte fields each. Vertices are handed over as untyped memory and stepped through by a
// stride, so an added field would shift every vertex after the first.
static_assert(sizeof(D3DVERTEX) == 32 && sizeof(D3DLVERTEX) == 32 && sizeof(D3DTLVERTEX) == 32,
              "the vertex records are 32 bytes");

struct D3DVIEWPORT7 {
    DWORD dwX, dwY, dwWidth, dwHeight;
    D3DVALUE dvMinZ, dvMaxZ;
};

// What the device can do; only the fields this program reads.
struct D3DDEVICEDESC7 {
    DWORD dwMinTextureWidth, dwMinTextureHeight;
    DWORD dwMaxTextureWidth, dwMaxTextureHeight;
};

struct D3DMATERIAL7 {
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE ambient;
    D3DCOLORVALUE specular;
    D3DCOLORVALUE emissive;
    D3DVALUE power;
};

// The fixed DWORD base keeps the enum at 4 bytes, so records that contain it, such as D3DLIGHT7,
// keep the platform's layout.
enum D3DLIGHTTYPE : DWORD { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

// dltType decides what counts: a directional light ignores position, range and attenuation, and
// only a spot uses dvFalloff, dvTheta and dvPhi (angles in radians). At distance d the light is
// scaled by 1 / (a0 + a1 d + a2 d d), so three zero attenuations would divide by zero.
struct D3DLIGHT7 {
    D3DLIGHTTYPE dltType;
    D3DCOLORVALUE dcvDiffuse;
    D3DCOLORVALUE dcvSpecular;
    D3DCOLORVALUE dcvAmbient;
    D3DVECTOR dvPosition;
    D3DVECTOR dvDirection;
    D3DVALUE dvRange;
    D3DVALUE dvFalloff;
    D3DVALUE dvAttenuation0;
    D3DVALUE dvAttenuation1;
    D3DVALUE dvAttenuation2;
    D3DVALUE dvTheta;
    D3DVALUE dvPhi;
};

// A vertex passes through these in order: world, then view, then projection.
enum D3DTRANSFORMSTATETYPE : DWORD {
    D3DTRANSFORMSTATE_WORLD = 1,
    D3DTRANSFORMSTATE_VIEW = 2,
    D3DTRANSFORMSTATE_PROJECTION = 3,
};

enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// The numbers are the platform's and have gaps; the highest here is 152, below
// D3DRENDERSTATE_COUNT. Each value is a DWORD whose meaning depends on the state: a flag, a colour
// or one of the enums below.
enum D3DRENDERSTATETYPE : DWORD {
    D3DRENDERSTATE_ANTIALIAS = 2,
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
    D3DRENDERSTATE_ZENABLE = 7,
    D3DRENDERSTATE_FILLMODE = 8,
    D3DRENDERSTATE_SHADEMODE = 9,
    D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_ALPHATESTENABLE = 15,
    D3DRENDERSTATE_LASTPIXEL = 16,
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ZFUNC = 23,
    D3DRENDERSTATE_ALPHAREF = 24,
    D3DRENDERSTATE_ALPHAFUNC = 25,
    D3DRENDERSTATE_DITHERENABLE = 26,
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_FOGENABLE = 28,
    D3DRENDERSTATE_SPECULARENABLE = 29,
    D3DRENDERSTATE_COLORKEYENABLE = 41,
    D3DRENDERSTATE_STENCILENABLE = 52,
    D3DRENDERSTATE_STENCILFAIL = 53,
    D3DRENDERSTATE_STENCILZFAIL = 54,
    D3DRENDERSTATE_STENCILPASS = 55,
    D3DRENDERSTATE_STENCILFUNC = 56,
    D3DRENDERSTATE_STENCILREF = 57,
    D3DRENDERSTATE_STENCILMASK = 58,
    D3DRENDERSTATE_STENCILWRITEMASK = 59,
    D3DRENDERSTATE_TEXTUREFACTOR = 60,
    D3DRENDERSTATE_WRAP0 = 128,
    D3DRENDERSTATE_CLIPPING = 136,
    D3DRENDERSTATE_LIGHTING = 137,
    D3DRENDERSTATE_AMBIENT = 139,
    D3DRENDERSTATE_COLORVERTEX = 141,
    D3DRENDERSTATE_LOCALVIEWER = 142,
    D3DRENDERSTATE_NORMALIZENORMALS = 143,
    D3DRENDERSTATE_DIFFUSEMATERIALSOURCE = 145,
    D3DRENDERSTATE_SPECULARMATERIALSOURCE = 146,
    D3DRENDERSTATE_AMBIENTMATERIALSOURCE = 147,
    D3DRENDERSTATE_EMISSIVEMATERIALSOURCE = 148,
    // The value is a bit mask, not a flag: bit n switches on the plane set by SetClipPlane(n),
    // hence D3DMAXUSERCLIPPLANES of 32.
    D3DRENDERSTATE_CLIPPLANEENABLE = 152,
};
// Render states are kept in a table of this many entries.
constexpr DWORD D3DRENDERSTATE_COUNT = 256;

enum D3DZBUFFERTYPE : DWORD { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
enum D3DSHADEMODE : DWORD { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };
enum D3DFILLMODE : DWORD { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DANTIALIASMODE : DWORD {
    D3DANTIALIAS_NONE = 0,
    D3DANTIALIAS_SORTDEPENDENT = 1,
    D3DANTIALIAS_SORTINDEPENDENT = 2,
};
// The result is source times SRCBLEND plus destination times DESTBLEND. With SRCALPHA and
// INVSRCALPHA an alpha of 0.25 gives 0.25 source + 0.75 destination; ONE and ONE add the two.
// Numbering starts at 1, so 0 is no valid factor.
enum D3DBLEND : DWORD {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
    D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13,
};
// Names the winding that is dropped, as seen on screen, not the one that is kept.
enum D3DCULL : DWORD { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
// The new value stands on the left: LESSEQUAL passes a pixel whose depth is at or below the stored
// one.
enum D3DCMPFUNC : DWORD {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};
// The SAT forms stop at the limit while INCR and DECR wrap: in an 8-bit stencil 255 stays 255 with
// INCRSAT and becomes 0 with INCR.
enum D3DSTENCILOP : DWORD {
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,
    D3DSTENCILOP_DECR = 8,
};
enum D3DMATERIALCOLORSOURCE : DWORD { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };
constexpr DWORD D3DWRAP_U = 0x1;
constexpr DWORD D3DWRAP_V = 0x2;

enum D3DTEXTURESTAGESTATETYPE : DWORD {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_TEXCOORDINDEX = 11,
    // Sets both directions at once; the two states after it set u and v separately.
    D3DTSS_ADDRESS = 12,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_BORDERCOLOR = 15,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    // The value is a float passed by its bit pattern in the DWORD; a numeric cast would give a
    // different bias.
    D3DTSS_MIPMAPLODBIAS = 19,
    D3DTSS_MAXMIPLEVEL = 20,
    D3DTSS_MAXANISOTROPY = 21,
};
constexpr DWORD D3DTSS_COUNT = 32;
constexpr DWORD D3DMAXTEXTURESTAGES = 8;

// Arguments are taken as 0 to 1. MODULATE multiplies, 0.5 and 0.6 giving 0.3, and the 2X and 4X
// forms scale that to 0.6 and 1.2, clamped to 1. ADDSIGNED adds and takes off 0.5. The first stage
// set to DISABLE ends the chain.
enum D3DTEXTUREOP : DWORD {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
};
constexpr DWORD D3DTA_DIFFUSE = 0x0;
constexpr DWORD D3DTA_CURRENT = 0x1;
constexpr DWORD D3DTA_TEXTURE = 0x2;
constexpr DWORD D3DTA_TFACTOR = 0x3;
constexpr DWORD D3DTA_SPECULAR = 0x4;
// For a coordinate of 1.25, WRAP samples at 0.25, MIRROR at 0.75 and CLAMP at the edge, 1.
enum D3DTEXTUREADDRESS : DWORD {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
};
// The three filter enums are numbered separately: anisotropic is 5 here but 3 for minification, so
// their values must not be swapped.
enum D3DTEXTUREMAGFILTER : DWORD {
    D3DTFG_POINT = 1,
    D3DTFG_LINEAR = 2,
    D3DTFG_FLATCUBIC = 3,
    D3DTFG_GAUSSIANCUBIC = 4,
    D3DTFG_ANISOTROPIC = 5,
};
enum D3DTEXTUREMINFILTER : DWORD { D3DTFN_POINT = 1, D3DTFN_LINEAR = 2, D3DTFN_ANISOTROPIC = 3 };
enum D3DTEXTUREMIPFILTER : DWORD { D3DTFP_NONE = 1, D3DTFP_POINT = 2, D3DTFP_LINEAR = 3 };

constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_RESERVED1 = 0x020;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
// Not a plain flag: the bits from 0x100 up hold the number of texture coordinate sets, so two sets
// would be 0x200.
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_VERTEX = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 0x112
constexpr DWORD D3DFVF_LVERTEX =
    D3DFVF_XYZ | D3DFVF_RESERVED1 | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;  // 0x1E2
constexpr DWORD D3DFVF_TLVERTEX =
    D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;  // 0x1C4

constexpr DWORD D3DDP_WAIT = 0x1;
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;
constexpr DWORD D3DMAXUSERCLIPPLANES = 32;
constexpr D3DVALUE D3DLIGHT_RANGE_MAX = 1.84467441e19f;  // sqrt of the largest float

// Both values pass SUCCEEDED, so the outcome of a callback must be compared with these constants:
// 0 stops the enumeration and 1 continues it.
constexpr HRESULT D3DENUMRET_CANCEL = 0;
constexpr HRESULT D3DENUMRET_OK = 1;

// ---------------------------------------------------------------- DirectDraw records

struct DDPIXELFORMAT {
    // DirectDraw's convention is that the caller fills in the record's own size before passing it;
    // the same goes for the other records that start with dwSize.
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    // dwFlags decides how this and the following unions are read: DDPF_RGB means bit count and
    // colour masks, DDPF_ZBUFFER means depth and stencil bits.
    union {
        DWORD dwRGBBitCount;
        DWORD dwZBufferBitDepth;
        DWORD dwAlphaBitDepth;
    };
    union {
        DWORD dwRBitMask;
        DWORD dwStencilBitDepth;
    };
    union {
        DWORD dwGBitMask;
        DWORD dwZBitMask;
    };
    union {
        DWORD dwBBitMask;
        DWORD dwStencilBitMask;
    };
    union {
        DWORD dwRGBAlphaBitMask;
        DWORD dwRGBZBitMask;
    };
};
static_assert(sizeof(DDPIXELFORMAT) == 32, "DDPIXELFORMAT is 32 bytes");

// Names starting DDSCAPS_ belong in dwCaps and those starting DDSCAPS2_ in dwCaps2.
struct DDSCAPS2 {
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};

// An inclusive range of pixel values in the surface's own format; equal low and high values key a
// single colour.
struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

#pragma pack(push, 4)
// The 4-byte packing matters on 64-bit builds: the fields add up to 124, and the pointer's 8-byte
// alignment would otherwise pad the record to 128.
struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    union {
        // Bytes from one row to the next, not pixels.
        LONG lPitch;
        DWORD dwLinearSize;
    };
    union {
        DWORD dwBackBufferCount;
        DWORD dwDepth;
    };
    union {
        DWORD dwMipMapCount;
        DWORD dwRefreshRate;
    };
    DWORD dwAlphaBitDepth;
#if UINTPTR_MAX == 0xFFFFFFFFu
    // With a 4-byte pointer this word fills offsets 32 to 35, so that the fields after lpSurface
    // start at offset 40 with either pointer size.
    DWORD dwReserved;
#endif
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    DWORD dwTextureStage;
};
#pragma pack(pop)
static_assert(sizeof(DDSURFACEDESC2) == 124, "DDSURFACEDESC2 is 124 bytes");

struct DDBLTFX {
    DWORD dwSize;
    DWORD dwFillColor;
};

constexpr DWORD DDSCL_FULLSCREEN = 0x1;
constexpr DWORD DDSCL_ALLOWREBOOT = 0x2;
constexpr DWORD DDSCL_NOWINDOWCHANGES = 0x4;
constexpr DWORD DDSCL_NORMAL = 0x8;
constexpr DWORD DDSCL_EXCLUSIVE = 0x10;

// These bits go in DDSURFACEDESC2::dwFlags and mark which fields are valid: caps, height and width
// together make 0x7.
constexpr DWORD DDSD_CAPS = 0x1;
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x20;
constexpr DWORD DDSD_LPSURFACE = 0x800;
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
constexpr DWORD DDSD_CKDESTBLT = 0x4000;
constexpr DWORD DDSD_CKSRCBLT = 0x10000;
constexpr DWORD DDSD_MIPMAPCOUNT = 0x20000;
constexpr DWORD DDSD_REFRESHRATE = 0x40000;

// Bits combine in one word: a flipping primary surface is PRIMARYSURFACE, FLIP and COMPLEX, 0x218.
constexpr DWORD DDSCAPS_ALPHA = 0x2;
constexpr DWORD DDSCAPS_BACKBUFFER = 0x4;
constexpr DWORD DDSCAPS_COMPLEX = 0x8;
constexpr DWORD DDSCAPS_FLIP = 0x10;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x20;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr DWORD DDSCAPS_TEXTURE = 0x1000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x2000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x4000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x20000;
constexpr DWORD DDSCAPS_MIPMAP = 0x400000;
constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;
// Has the same value as DDSCAPS_FLIP, so putting it in dwCaps instead of dwCaps2 would ask for
// something else entirely.
constexpr DWORD DDSCAPS2_TEXTUREMANAGE = 0x10;

// ALPHAPIXELS marks alpha stored beside colour in each pixel; DDPF_ALPHA marks a format that holds
// alpha alone.
constexpr DWORD DDPF_ALPHAPIXELS = 0x1;
constexpr DWORD DDPF_ALPHA = 0x2;
constexpr DWORD DDPF_FOURCC = 0x4;
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x20;
constexpr DWORD DDPF_RGB = 0x40;
constexpr DWORD DDPF_ZBUFFER = 0x400;
constexpr DWORD DDPF_STENCILBUFFER = 0x4000;
constexpr DWORD DDPF_LUMINANCE = 0x20000;
constexpr DWORD DDPF_BUMPLUMINANCE = 0x40000;
constexpr DWORD DDPF_BUMPDUDV = 0x80000;

// Zero, so it adds nothing to a combination and cannot be tested for with &.
constexpr DWORD DDLOCK_SURFACEMEMORYPTR = 0x0;
constexpr DWORD DDLOCK_WAIT = 0x1;
constexpr DWORD DDLOCK_READONLY = 0x10;
constexpr DWORD DDLOCK_WRITEONLY = 0x20;
constexpr DWORD DDLOCK_NOSYSLOCK = 0x800;

constexpr DWORD DDFLIP_WAIT = 0x1;
// Differs from DDFLIP_WAIT and DDLOCK_WAIT, which are both 0x1, so each call needs its own
// constant.
constexpr DWORD DDBLT_WAIT = 0x1000000;
