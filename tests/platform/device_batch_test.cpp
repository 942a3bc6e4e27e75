// Merged draws (draw_batch.h) change how many GL draws a sequence takes, never
// its picture: each sequence here is drawn with merging off and on, and the two
// pictures must match to the bit, while merging takes fewer GL draws wherever
// consecutive draws differ only in their world matrix.
#include <cctype>
#include <functional>
#include <string>

#include "platform/frame_measure.h"
#include "tests/platform/device_fixture.h"

namespace lockstep_test {
namespace {

using Sequence = std::function<void(class BatchTest*)>;

// Draws a sequence with merging on or off and hands back the picture and the draw counts. The
// sequences are lambdas outside the class that receive a pointer to it, so the helpers they call
// are public.
class BatchTest : public DeviceTest {
  protected:
    // Merging is switched through a free function, not through the device, so the setting would
    // outlive this test. It goes back to on because a run may have left it off.
    void TearDown() override {
        platform::SetDrawMerging(true);
        DeviceTest::TearDown();
    }

    struct Run {
        std::vector<uint32_t> pixels;
        std::vector<uint32_t> midway;  // read back in the middle, where a sequence does
        uint64_t glDraws = 0;
        uint64_t draws = 0;
    };

    // Sets merging first, then clears and resets the camera and blend states, so a second run
    // starts from the same point even when the sequence changed the view or the blend. A sequence
    // must undo other state it sets, such as a bound texture.
    Run Draw(const Sequence& sequence, bool merging) {
        platform::SetDrawMerging(merging);
        // ReadMidway writes into run_ while the sequence runs, so the result is built in the
        // member. Emptying it here keeps an earlier run's midway picture from being taken for this
        // one's.
        run_ = Run{};
        ClearAll(0x00102030);
        SetFlatCamera();
        const uint64_t gl = platform::GlDrawCount(), draws = platform::DrawCount();
        device->BeginScene();
        sequence(this);
        device->EndScene();
        run_.glDraws = platform::GlDrawCount() - gl;
        run_.draws = platform::DrawCount() - draws;
        run_.pixels = ReadPixels();
        return run_;
    }

    // World units are clip units: x and y from -1 to 1, y up.
    void SetFlatCamera() {
        D3DMATRIX identity{};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        device->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity);
        device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &identity);
        device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
        device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
        // This blend depends on order: swapping two overlapping squares of different colours
        // changes the overlap, which is how a merged draw that reorders its parts would be caught.
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }

  public:
    IDirect3DDevice7* Dev() { return device; }

    // Row-vector layout: the scale sits on the diagonal and the move in the fourth row, so a point
    // is scaled first and then moved. World(-0.8, 0.6, 0.1) takes corner (-1, 1) to (-0.9, 0.7).
    void World(float x, float y, float scale) {
        D3DMATRIX m{};
        m._11 = m._22 = scale;
        m._33 = m._44 = 1.0f;
        m._41 = x;
        m._42 = y;
        device->SetTransform(D3DTRANSFORMSTATE_WORLD, &m);
    }

    static D3DLVERTEX L(float x, float y, D3DCOLOR color, float u = 0, float v = 0) {
        return D3DLVERTEX(D3DVECTOR{x, y, 0.5f}, color, 0, u, v);
    }

    // A unit square (-1..1) under the world matrix, in the drawing form asked.
    void Square(D3DPRIMITIVETYPE type, bool indexed, D3DCOLOR color) {
        const D3DLVERTEX strip[4] = {L(-1, 1, color, 0, 0), L(1, 1, color, 1, 0),
                                     L(-1, -1, color, 0, 1), L(1, -1, color, 1, 1)};
        const D3DLVERTEX fan[4] = {strip[0], strip[1], strip[3], strip[2]};
        const D3DLVERTEX list[6] = {strip[0], strip[1], strip[2], strip[2], strip[1], strip[3]};
        WORD stripIndices[4] = {0, 1, 2, 3};
        // The indexed forms keep the strip's corners and put the order into the indices. A fan
        // must walk round the edge, hence 0, 1, 3, 2; in strip order its two triangles would
        // overlap and leave part of the square bare.
        WORD fanIndices[4] = {0, 1, 3, 2};
        WORD listIndices[6] = {0, 1, 2, 2, 1, 3};
        auto* s = const_cast<D3DLVERTEX*>(strip);
        HRESULT hr = D3D_OK;
        if (type == D3DPT_TRIANGLESTRIP)
            hr = indexed
                     ? device->DrawIndexedPrimitive(type, D3DFVF_LVERTEX, s, 4, stripIndices, 4, 0)
                     : device->DrawPrimitive(type, D3DFVF_LVERTEX, s, 4, 0);
        else if (type == D3DPT_TRIANGLEFAN)
            hr = indexed
                     ? device->DrawIndexedPrimitive(type, D3DFVF_LVERTEX, s, 4, fanIndices, 4, 0)
                     : device->DrawPrimitive(type, D3DFVF_LVERTEX, const_cast<D3DLVERTEX*>(fan), 4,
                                             0);
        else
            hr = indexed
                     ? device->DrawIndexedPrimitive(type, D3DFVF_LVERTEX, s, 4, listIndices, 6, 0)
                     : device->DrawPrimitive(type, D3DFVF_LVERTEX, const_cast<D3DLVERTEX*>(list), 6,
                                             0);
        // A refused draw would be missing from both pictures alike and the comparison would still
        // hold, so the result is checked here.
        EXPECT_EQ(hr, D3D_OK);
    }

    // Overlapping half-transparent squares of changing colour, each under its
    // own world matrix: their order shows in every overlap.
    void Squares(int count, D3DPRIMITIVETYPE type, bool indexed, int from = 0) {
        // Numbering starts at from, so a sequence split in two gives the same squares as an
        // unbroken one: numbers 0 to 19, then 20 to 39.
        for (int i = from; i < from + count; ++i) {
            // Neighbours lie 0.03 apart while the first is 0.2 wide, so they overlap heavily.
            // Number 59 sits at x = 0.97 with scale 0.218, which puts its right edge at 1.188,
            // beyond the screen.
            World(-0.8f + 0.03f * static_cast<float>(i), 0.6f - 0.025f * static_cast<float>(i),
                  0.1f + 0.002f * static_cast<float>(i));
            // The remainder is taken before the OR, so the colour stays within 24 bits and alpha
            // stays 0x80. Number 0 is half-transparent black and number 1 is 0x800A1B2C.
            Square(type, indexed, 0x80000000u | static_cast<D3DCOLOR>(i * 0x0A1B2C) % 0xFFFFFF);
        }
    }

    // A triangle list of four corners (or four indices): one triangle and a
    // spare corner that draws nothing, under a world matrix of its own.
    void ListOfFour(bool indexed, float x, D3DCOLOR color) {
        World(x, 0.0f, 0.2f);
        // If a merged list simply joined the corners of successive draws, the spare corner would
        // become the first corner of the next triangle and shift the grouping of those behind it.
        D3DLVERTEX corners[4] = {L(-1, 1, color), L(1, 1, color), L(-1, -1, color),
                                 L(1, -1, color)};
        WORD indices[4] = {0, 1, 2, 3};
        const HRESULT hr =
            indexed ? device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, corners, 4,
                                                   indices, 4, 0)
                    : device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, corners, 4, 0);
        EXPECT_EQ(hr, D3D_OK);
    }

    // A square that GL must clip, as kind says: across the near plane,
    // beyond the rasteriser's guard band, across the far plane.
    enum class Clip { kNear, kGuardBand, kFar };
    void ClippedSquare(Clip kind, D3DCOLOR color) {
        World(0.0f, 0.0f, 0.5f);
        // The near kind runs from z = -6 at the top to 0.9 at the bottom and so crosses z = 0; the
        // far kind runs from 0.5 to 1.6 and crosses z = 1 about 45% of the way down. World scales
        // only x and y, so these depths reach clip space as written.
        const float z0 = kind == Clip::kNear ? -6.0f : 0.5f;
        const float z1 = kind == Clip::kFar ? 1.6f : kind == Clip::kNear ? 0.9f : 0.5f;
        const float right = kind == Clip::kGuardBand ? 1e6f : 1.0f;
        D3DLVERTEX v[4] = {D3DLVERTEX(D3DVECTOR{-1, 1, z0}, color, 0, 0, 0),
                           D3DLVERTEX(D3DVECTOR{right, 1, z0}, color, 0, 0, 0),
                           D3DLVERTEX(D3DVECTOR{-1, -1, z1}, color, 0, 0, 0),
                           D3DLVERTEX(D3DVECTOR{right, -1, z1}, color, 0, 0, 0)};
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, v, 4, 0), D3D_OK);
    }

    void Rect(float x0, float y0, float x1, float y1, D3DCOLOR color) {
        DrawRect(x0, y0, x1, y1, color);
    }

    void ReadMidway() { run_.midway = ReadPixels(); }

    Run run_;
};

struct Case {
    const char* name;
    Sequence sequence;
    // Sets how strict the test is: true asks for fewer than a quarter of the separate GL draws,
    // false only for fewer.
    bool merges;  // whether the sequence is to take fewer GL draws
};

const Case kCases[] = {
    {"strips under many world matrices, the last ones partly off the screen",
     [](BatchTest* t) { t->Squares(60, D3DPT_TRIANGLESTRIP, false); }, true},
    {"indexed strips", [](BatchTest* t) { t->Squares(40, D3DPT_TRIANGLESTRIP, true); }, true},
    {"fans", [](BatchTest* t) { t->Squares(40, D3DPT_TRIANGLEFAN, false); }, true},
    {"indexed fans", [](BatchTest* t) { t->Squares(40, D3DPT_TRIANGLEFAN, true); }, true},
    {"lists", [](BatchTest* t) { t->Squares(40, D3DPT_TRIANGLELIST, false); }, true},
    {"indexed lists", [](BatchTest* t) { t->Squares(40, D3DPT_TRIANGLELIST, true); }, true},
    {"strips, fans and lists in turn",
     [](BatchTest* t) {
         // The form changes with each draw and the indexing alternates, so consecutive squares
         // differ in more than their world matrix; only some saving is asked for.
         for (int i = 0; i < 30; ++i)
             t->Squares(1,
                        i % 3 == 0   ? D3DPT_TRIANGLESTRIP
                        : i % 3 == 1 ? D3DPT_TRIANGLEFAN
                                     : D3DPT_TRIANGLELIST,
                        i % 2 == 0, i);
     },
     false},
    {"a blend change in the middle",
     [](BatchTest* t) {
         // Forty draws with one state change must become at most 9, as 9 * 4 = 36 is below 40. The
         // first 20 squares still have to be blended with the old factor.
         t->Squares(20, D3DPT_TRIANGLESTRIP, false);
         t->Dev()->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
         t->Squares(20, D3DPT_TRIANGLESTRIP, false, 20);
     },
     true},
    {"a view change in the middle",
     [](BatchTest* t) {
         t->Squares(20, D3DPT_TRIANGLESTRIP, false);
         D3DMATRIX view{};
         view._11 = view._22 = view._33 = view._44 = 1.0f;
         view._41 = 0.3f;
         t->Dev()->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
         t->Squares(20, D3DPT_TRIANGLESTRIP, false, 20);
     },
     true},
    {"a clear in the middle",
     [](BatchTest* t) {
         t->Squares(20, D3DPT_TRIANGLESTRIP, false);
         // The band crosses the path of the early squares, number 10 being centred near (160,
         // 156). The clear has to cover those and lie under the ones drawn afterwards, so it
         // cannot overtake waiting draws.
         D3DRECT band{100, 150, 500, 220};
         t->Dev()->Clear(1, &band, D3DCLEAR_TARGET, 0x00FF00FF, 1.0f, 0);
         t->Squares(20, D3DPT_TRIANGLESTRIP, false, 20);
     },
     true},
    {"a read-back in the middle",
     [](BatchTest* t) {
         t->Squares(20, D3DPT_TRIANGLESTRIP, false);
         t->ReadMidway();
         t->Squares(20, D3DPT_TRIANGLESTRIP, false, 20);
     },
     true},
    {"more matrices than one draw carries",
     [](BatchTest* t) {
         for (int round = 0; round < 5; ++round)
             t->Squares(30, D3DPT_TRIANGLESTRIP, false);
     },
     true},
    {"squares among draws that GL clips",
     [](BatchTest* t) {
         using C = BatchTest::Clip;
         const C kinds[] = {C::kNear, C::kGuardBand, C::kFar};
         for (int i = 0; i < 9; ++i) {
             t->Squares(4, D3DPT_TRIANGLESTRIP, false, 4 * i);
             t->ClippedSquare(kinds[i % 3], 0x80FF4040u + static_cast<D3DCOLOR>(i) * 0x1020u);
         }
     },
     false},
    {"lists of four corners among whole ones",
     [](BatchTest* t) {
         // The sequence makes 32 draws, so at most 7 GL draws pass. Three merged runs and the two
         // short lists drawn by themselves would make 5.
         t->Squares(10, D3DPT_TRIANGLELIST, false);
         t->ListOfFour(false, -0.2f, 0xFFFF8000u);
         t->Squares(10, D3DPT_TRIANGLELIST, false, 10);
         t->ListOfFour(false, 0.3f, 0xFF00FF80u);
         t->Squares(10, D3DPT_TRIANGLELIST, false, 20);
     },
     true},
    {"indexed lists of four indices among whole ones",
     [](BatchTest* t) {
         t->Squares(10, D3DPT_TRIANGLELIST, true);
         t->ListOfFour(true, -0.2f, 0xFFFF8000u);
         t->Squares(10, D3DPT_TRIANGLELIST, true, 10);
         t->ListOfFour(true, 0.3f, 0xFF00FF80u);
         t->Squares(10, D3DPT_TRIANGLELIST, true, 20);
     },
     true},
    {"pre-transformed quads, some partly off the screen",
     [](BatchTest* t) {
         // Rectangles 80 wide start 17 apart, from x = -40 to x = 623, so the first and the last
         // hang over the sides. Numbers 2 to 6 cover pixel (64, 96), which the test expects to be
         // drawn.
         for (int i = 0; i < 40; ++i) {
             const float x = -40.0f + 17.0f * static_cast<float>(i);
             t->Rect(x, 50.0f + 5.0f * static_cast<float>(i), x + 80.0f, 300.0f,
                     0x80000000u | static_cast<D3DCOLOR>(i * 0x0B1D2F) % 0xFFFFFF);
         }
     },
     true},
};

class BatchSequenceTest : public BatchTest, public ::testing::WithParamInterface<Case> {};

// Draws the sequence separately as the reference, then merged, and compares counts as well as
// pictures: by pixels alone, a run that merged nothing would pass.
TEST_P(BatchSequenceTest, MergedDrawsLeaveThePictureOfSeparateOnes) {
    const Case& c = GetParam();
    const Run separate = Draw(c.sequence, false);
    const Run merged = Draw(c.sequence, true);
    EXPECT_EQ(separate.draws, merged.draws) << "the show's draws are counted as it makes them";
    EXPECT_EQ(separate.glDraws, separate.draws);
    if (c.merges) {
        EXPECT_LT(merged.glDraws * 4, separate.glDraws) << "the draws were hardly merged";
    } else {
        EXPECT_LT(merged.glDraws, separate.glDraws);
    }
    ASSERT_EQ(separate.pixels.size(), merged.pixels.size());
    // Something was drawn where the squares start.
    EXPECT_NE(Pixel(merged.pixels, 64, 96), 0x102030u);
    size_t differing = 0;
    for (size_t i = 0; i < merged.pixels.size(); ++i)
        differing += (merged.pixels[i] & 0xFFFFFF) != (separate.pixels[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0u);
    ASSERT_EQ(separate.midway.size(), merged.midway.size());
    size_t differingMidway = 0;
    for (size_t i = 0; i < merged.midway.size(); ++i)
        differingMidway += (merged.midway[i] & 0xFFFFFF) != (separate.midway[i] & 0xFFFFFF);
    EXPECT_EQ(differingMidway, 0u) << "a read-back must see every draw made before it";
}

INSTANTIATE_TEST_SUITE_P(Sequences, BatchSequenceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

// A texture written between two draws that sample it: the first must still
// show the texels it was drawn with.
TEST_F(BatchTest, TextureWrittenBetweenDrawsIsSeenOnlyByTheLaterOnes) {
    LPDIRECTDRAWSURFACE7 texture =
        CreateTexture(2, 2, std::vector<uint32_t>(4, 0xFFFF0000u), false);
    ASSERT_NE(texture, nullptr);
    auto fill = [texture](uint32_t colour) {
        DDSURFACEDESC2 locked = EmptyDesc();
        ASSERT_EQ(texture->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.lpSurface) +
                                            y * locked.lPitch)[x] = colour;
        texture->Unlock(nullptr);
    };
    const Sequence sequence = [texture, fill](BatchTest* t) {
        t->Dev()->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        t->Dev()->SetTexture(0, texture);
        // The squares are centred at x = -0.5 and 0.5, pixels 160 and 480 of row 240, and reach 96
        // pixels to each side, so they do not touch.
        t->World(-0.5f, 0.0f, 0.3f);
        t->Square(D3DPT_TRIANGLESTRIP, false, 0xFFFFFFFFu);
        // A merged draw still waiting here would sample blue instead of red if the write reached
        // the texture first.
        fill(0xFF0000FFu);
        t->World(0.5f, 0.0f, 0.3f);
        t->Square(D3DPT_TRIANGLESTRIP, false, 0xFFFFFFFFu);
        // Red again for the next run.
        fill(0xFFFF0000u);
        t->Dev()->SetTexture(0, nullptr);
    };
    const Run separate = Draw(sequence, false);
    const Run merged = Draw(sequence, true);
    // Both runs are held to fixed colours, because two runs wrong in the same way would still
    // agree.
    for (const Run* run : {&separate, &merged}) {
        EXPECT_EQ(Pixel(run->pixels, 160, 240), 0xFF0000u);
        EXPECT_EQ(Pixel(run->pixels, 480, 240), 0x0000FFu);
    }
    texture->Release();
}

}  // namespace
}  // namespace lockstep_test
