// Tunnel flight: path, bands, cross-section, beam, event schedules, fades and the
// wipe as tables over their edge times; the part's state on the real device; the
// stencil band by pixels; short and mismatched meshes left out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "math/matrix.h"
#include "math/vector.h"
#include "parts/frame_info.h"
#include "parts/show_parts.h"
#include "parts/storm.h"
#include "parts/tunnel_internal.h"
#include "platform/files.h"
#include "platform/report.h"
#include "scene/o3d_mesh.h"
#include "tests/support/real_device.h"
#include "textures/texture_registry.h"
#include "tools/writers/o3d_writer.h"

namespace {

using test_support::RealDevice;

// ------------------------------------------------------------------- path and bands

TEST(TunnelPath, CentreLineAtHandPoints) {
    struct Case {
        float c, x, y;
    };
    // Worked from x = 20 sin(0.01 c) and y = 15 cos(0.02 c). At c = 50 that is 20 sin 0.5 =
    // 9.58851 and 15 cos 1 = 8.10453. 157.0796 is 50 pi, where x peaks while y is at its lowest,
    // and at 100 pi the path is back at its starting x and y.
    const Case cases[] = {
        {0.0f, 0.0f, 15.0f},
        {50.0f, 9.58851f, 8.10453f},
        {157.0796f, 20.0f, -15.0f},
        {314.1593f, 0.0f, 15.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(tunnel::PathX(c.c), c.x, 1e-3f) << c.c;
        EXPECT_NEAR(tunnel::PathY(c.c), c.y, 1e-3f) << c.c;
    }
}

TEST(TunnelIndices, FourteenBandsOfQuadsClosingEachRing) {
    // 600 entries more than the builder needs, filled with a marker, so a write past the expected
    // end shows up as a changed value.
    std::vector<uint16_t> indices(tunnel::kTunnelIndices + 600, 0xBEEF);
    // Fifteen slots are passed in but the count covers fourteen: 14 bands x 48 quads x 6 indices =
    // 4032.
    EXPECT_EQ(tunnel::BuildTunnelIndices(indices.data(), 15, 48), 4032);
    // Nothing past the 4032: the fifteenth slot is never drawn.
    EXPECT_EQ(indices[4032], 0xBEEF);
    struct Case {
        int at;
        uint16_t v[6];
    };
    // Band b owns rows 2b and 2b + 1, so its first vertex is 96 b and its first index sits at 288
    // b. Column i gives (i, i + 49, i + 1) and (i, i + 48, i + 49). In column 47 the next column
    // wraps to 0, which turns 48 into 0 and 96 into 48 and so closes the ring.
    const Case cases[] = {
        {0, {0, 49, 1, 0, 48, 49}},                                 // band 0, column 0
        {6 * 46, {46, 95, 47, 46, 94, 95}},                         // band 0, column 46
        {6 * 47, {47, 48, 0, 47, 95, 48}},                          // band 0, closing quad
        {288, {96, 145, 97, 96, 144, 145}},                         // band 1, column 0
        {288 * 13 + 6 * 47, {1295, 1296, 1248, 1295, 1343, 1296}},  // band 13, closing
    };
    for (const Case& c : cases)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(indices[c.at + j], c.v[j]) << "at " << c.at << " + " << j;
    uint16_t highest = 0;
    for (int i = 0; i < 4032; ++i)
        highest = std::max(highest, indices[i]);
    EXPECT_EQ(highest, 1343);  // the second row of slot 13
}

// A 48-point profile whose x, y and tv differ from vertex to vertex, so a copy from the wrong
// index is noticed. Its z of -1 and tu of 0.5 are values the band builder has to replace with the
// band's own.
std::vector<D3DVERTEX> TestProfile() {
    std::vector<D3DVERTEX> profile(48);
    for (int i = 0; i < 48; ++i)
        profile[i] = D3DVERTEX(D3DVECTOR{static_cast<float>(i), 2.0f * i, -1.0f},
                               D3DVECTOR{0.0f, 1.0f, 0.0f}, 0.5f, static_cast<float>(i) / 48.0f);
    return profile;
}

TEST(TunnelBands, RowsTakeTheProfileAtTheirDepthsWithTuRepeatingEveryFiveBands) {
    const std::vector<D3DVERTEX> profile = TestProfile();
    std::vector<D3DVERTEX> tunnel(tunnel::kTunnelVertices);
    // The arguments after the profile are its point count, the depth of the first band, the number
    // of bands, the first slot to fill and the band length: here 15 bands from z = 0 into slots 0
    // to 14.
    tunnel::BuildTunnelBands(tunnel.data(), profile.data(), 48, 0.0f, 15, 0, 45.0f);
    struct Case {
        int slot;
        float z0;
        float u0;
    };
    // z0 is 45 times the slot, and u0 is 0.2 times the slot's remainder modulo 5. Slot 7 leaves 2,
    // hence 0.4. Slot 4 ends at tu 1.0 and slot 5 starts again at 0.0 at the same depth of 225,
    // which one shared row of vertices could not hold.
    const Case cases[] = {{0, 0.0f, 0.0f},   {1, 45.0f, 0.2f},  {4, 180.0f, 0.8f},
                          {5, 225.0f, 0.0f}, {7, 315.0f, 0.4f}, {14, 630.0f, 0.8f}};
    for (const Case& c : cases)
        for (int i : {0, 17, 47}) {
            // Each slot has a near row and a far row of 48 vertices. For slot 7 these are rows 14
            // and 15, starting at vertices 672 and 720.
            const D3DVERTEX& a = tunnel[(2 * c.slot) * 48 + i];
            const D3DVERTEX& b = tunnel[(2 * c.slot + 1) * 48 + i];
            EXPECT_FLOAT_EQ(a.z, c.z0) << c.slot;
            EXPECT_FLOAT_EQ(b.z, c.z0 + 45.0f) << c.slot;
            EXPECT_FLOAT_EQ(a.tu, c.u0) << c.slot;
            EXPECT_FLOAT_EQ(b.tu, c.u0 + 0.2f) << c.slot;
            EXPECT_EQ(a.tv, profile[i].tv);
            EXPECT_EQ(a.ny, 1.0f);
            EXPECT_EQ(a.x, profile[i].x);
        }

    // One band into slot 3 only.
    std::vector<D3DVERTEX> before = tunnel;
    // Slot 3 covers rows 6 and 7. Rebuilding one slot must leave the other 28 rows as they were,
    // because the moving tunnel replaces its bands one at a time while the rest stay in use.
    tunnel::BuildTunnelBands(tunnel.data(), profile.data(), 48, 900.0f, 1, 3, 45.0f);
    for (int v = 0; v < tunnel::kTunnelVertices; ++v) {
        const int row = v / 48;
        if (row == 6)
            EXPECT_EQ(tunnel[v].z, 900.0f);
        else if (row == 7)
            EXPECT_EQ(tunnel[v].z, 945.0f);
        else
            EXPECT_EQ(tunnel[v].z, before[v].z) << v;
    }
}

TEST(TunnelBands, FitPlacesEveryRowOnThePathPlusTheShape) {
    const std::vector<D3DVERTEX> profile = TestProfile();
    std::vector<D3DVERTEX> tunnel(tunnel::kTunnelVertices);
    tunnel::BuildTunnelBands(tunnel.data(), profile.data(), 48, 100.0f, 15, 0, 45.0f);
    std::vector<D3DVERTEX> shape(48);
    // The shape's x and y change by different amounts per point, so swapped axes or a shifted
    // index would miss the expected sums below.
    for (int i = 0; i < 48; ++i) {
        shape[i] = D3DVERTEX();
        shape[i].x = 0.25f * i;
        shape[i].y = -0.5f * i;
    }
    // Fitting sets x and y from the path at each vertex's own z plus the shape's offset, and keeps
    // z. The bands therefore have to be built, with their depths in place, before they are fitted.
    tunnel::FitTunnelRows(tunnel.data(), shape.data(), 15, 48);
    for (int row : {0, 1, 13, 29})
        for (int i : {0, 9, 47}) {
            const D3DVERTEX& v = tunnel[row * 48 + i];
            // Row r belongs to slot r / 2, and an odd row lies one band further on. Row 13 is the
            // far row of slot 6: 100 + 45 x (6 + 1) = 415. Row 29 ends the last slot at 775.
            const double c = 100.0 + 45.0 * (row / 2 + row % 2);
            EXPECT_NEAR(v.x, std::sin(0.01 * c) * 20.0 + 0.25 * i, 1e-3) << row << " " << i;
            EXPECT_NEAR(v.y, std::cos(0.02 * c) * 15.0 - 0.5 * i, 1e-3) << row << " " << i;
            EXPECT_FLOAT_EQ(v.z, static_cast<float>(c));
        }
}

// Frames at 50 per second from 0 to the given time; the band the camera has just
// left is rebuilt 630 units ahead each time it crosses a multiple of 45.
TEST(TunnelBands, RingAdvancesOneBandEachTimeTheCameraCrossesABand) {
    const std::vector<D3DVERTEX> profile = TestProfile();
    struct Case {
        float t;
        int slot;
        float next;
    };
    // The camera is at 150 t. At 0.28 s it is at 42, still in band 0; at 0.3 s it reaches 45 and
    // the ring moves on. At 4.22 s it is at 633, in band 14, and the slot wraps to 0 since the
    // ring cycles through 14 slots. The next depth keeps growing: 630 + 14 x 45 = 1260.
    const Case cases[] = {
        {0.0f, 0, 630.0f}, {0.28f, 0, 630.0f},  {0.3f, 1, 675.0f},   {0.5f, 1, 675.0f},
        {0.6f, 2, 720.0f}, {4.1f, 13, 1215.0f}, {4.22f, 0, 1260.0f}, {4.52f, 1, 1305.0f},
    };
    for (const Case& c : cases) {
        std::vector<D3DVERTEX> tunnel(tunnel::kTunnelVertices);
        tunnel::BuildTunnelBands(tunnel.data(), profile.data(), 48, 0.0f, 15, 0, 45.0f);
        tunnel::BandRing ring;
        // Rounded rather than cut off, so a product that falls a hair short of a whole number does
        // not lose its last frame.
        const int frames = static_cast<int>(std::lround(c.t * 50.0f));
        // Runs every frame from the start because the ring carries its slot and next depth from
        // one call to the next; a single call at the end time would not exercise that.
        for (int f = 0; f <= frames; ++f)
            tunnel::AdvanceBands(tunnel.data(), profile.data(),
                                 150.0f * (static_cast<float>(f) / 50.0f), &ring);
        EXPECT_EQ(ring.slot, c.slot) << "t " << c.t;
        EXPECT_FLOAT_EQ(ring.nextBandZ, c.next) << "t " << c.t;
        if (c.t == 0.5f) {
            // Slot 0 now holds 630 to 675; slot 1, where the camera is, still 45 to 90.
            EXPECT_EQ(tunnel[0].z, 630.0f);
            EXPECT_EQ(tunnel[48].z, 675.0f);
            EXPECT_EQ(tunnel[96].z, 45.0f);
            EXPECT_EQ(tunnel[144].z, 90.0f);
        }
    }
    // The slot is the whole number of 45-unit bands passed, modulo 14. 629 / 45 is 13.98 and gives
    // 13, while 631 / 45 is 14.02 and wraps to 0.
    EXPECT_EQ(tunnel::BandSlot(44.9f), 0);
    EXPECT_EQ(tunnel::BandSlot(45.0f), 1);
    EXPECT_EQ(tunnel::BandSlot(629.0f), 13);
    EXPECT_EQ(tunnel::BandSlot(631.0f), 0);
}

// ------------------------------------------------------------------- profiles and morph

O3DMesh MeshOf(std::vector<D3DVERTEX>& vertices) {
    // The mesh points into the caller's vector, so the vector must outlive the mesh and must not
    // grow while the mesh is in use.
    O3DMesh mesh;
    mesh.vertices = vertices.data();
    mesh.vertexCount = static_cast<uint32_t>(vertices.size());
    return mesh;  // borrows; never freed
}

TEST(TunnelProfiles, SwapXAndZAndCentreTheFirst48Vertices) {
    std::vector<D3DVERTEX> ring(50);
    // All points share x = 3 and differ in z, so the ring stands in the y-z plane. After the swap
    // the spread has to appear in x and the constant in z.
    for (int i = 0; i < 50; ++i)
        ring[i] = D3DVERTEX(D3DVECTOR{3.0f, 1.0f + (i % 2), 10.0f + i}, D3DVECTOR{0.1f, 0.2f, 0.3f},
                            0.25f, 0.75f);
    // Two more vertices far away that must not count.
    ring[48].z = 1000.0f;
    // With these two included, the mean depth would no longer be 33.5 and every centred x below
    // would be off.
    ring[49].z = -1000.0f;
    O3DMesh mesh = MeshOf(ring);
    D3DVERTEX out[48];
    ASSERT_TRUE(tunnel::TakeProfile(mesh, out));
    // Mean of the first 48: x' (old z) 10 + 23.5, y 1.5, z' (old x) 3.
    for (int i : {0, 1, 47}) {
        EXPECT_NEAR(out[i].x, static_cast<float>(i) - 23.5f, 1e-4f) << i;
        EXPECT_NEAR(out[i].y, (i % 2) - 0.5f, 1e-4f) << i;
        EXPECT_NEAR(out[i].z, 0.0f, 1e-4f) << i;
        // Only the position is swapped and centred. The normal keeps its component order, 0.1
        // still in nx and 0.3 in nz, and the texture coordinates pass through unchanged.
        EXPECT_EQ(out[i].nx, 0.1f);
        EXPECT_EQ(out[i].nz, 0.3f);
        EXPECT_EQ(out[i].tu, 0.25f);
        EXPECT_EQ(out[i].tv, 0.75f);
    }
}

TEST(TunnelProfiles, AProfileOfFewerThan48VerticesIsRefused) {
    // No vertices, one vertex, and one short of the required 48.
    for (size_t count : {0u, 1u, 47u}) {
        std::vector<D3DVERTEX> ring(count, D3DVERTEX(D3DVECTOR{1, 2, 3}, D3DVECTOR{0, 0, 1}, 0, 0));
        O3DMesh mesh = MeshOf(ring);
        // data() of an empty vector need not be null, so the pointer is cleared by hand to give a
        // mesh with no vertex array at all.
        if (count == 0)
            mesh.vertices = nullptr;
        D3DVERTEX out[48];
        // A recognisable value in the output, so the check after the call can tell that a refused
        // profile did not overwrite it.
        for (D3DVERTEX& v : out)
            v.x = 42.0f;
        EXPECT_FALSE(tunnel::TakeProfile(mesh, out)) << count;
        EXPECT_EQ(out[0].x, 42.0f) << count;
    }
}

TEST(TunnelMorph, CrossSectionRunsThroughProfiles4312In3Point2Seconds) {
    struct Case {
        float t;
        int from, to;
        float f;
    };
    // Four steps of 0.8 s make a cycle of 3.2 s: 4 to 3, 3 to 1, 1 to 2, 2 to 4. The fraction is
    // the time into the step over 0.8, so 3.0 s gives (3.0 - 2.4) / 0.8 = 0.75. On an edge the new
    // step is already in force with f = 0, and 4.0 s equals 0.8 s of the second cycle.
    const Case cases[] = {
        {0.0f, 4, 3, 0.0f}, {0.4f, 4, 3, 0.5f}, {0.796f, 4, 3, 0.995f}, {0.8f, 3, 1, 0.0f},
        {1.2f, 3, 1, 0.5f}, {1.6f, 1, 2, 0.0f}, {2.4f, 2, 4, 0.0f},     {3.0f, 2, 4, 0.75f},
        {3.2f, 4, 3, 0.0f}, {4.0f, 3, 1, 0.0f},
    };
    for (const Case& c : cases) {
        const tunnel::ShapeMorph m = tunnel::CrossSectionMorph(c.t);
        EXPECT_EQ(m.from, c.from) << "t " << c.t;
        EXPECT_EQ(m.to, c.to) << "t " << c.t;
        EXPECT_NEAR(m.f, c.f, 1e-5f) << "t " << c.t;
    }
}

TEST(TunnelMorph, ShapeIsTheBlendStretched) {
    D3DVERTEX from[48], to[48], shape[48];
    for (int i = 0; i < 48; ++i) {
        from[i] = D3DVERTEX(D3DVECTOR{2.0f, 4.0f, 1.0f}, D3DVECTOR{0, 0, 1}, 0.0f, 0.0f);
        to[i] = D3DVERTEX(D3DVECTOR{4.0f, 8.0f, 3.0f}, D3DVECTOR{0, 0, 1}, 1.0f, 1.0f);
    }
    // At f = 0.25, x blends to 2 + 0.25 x 2 = 2.5 and y to 4 + 0.25 x 4 = 5 before the stretch of
    // 1.65 in x and 1.15 in y. z and tu are blended but not stretched: 1 + 0.25 x 2 = 1.5.
    tunnel::MorphShape(from, to, 0.25f, shape);
    EXPECT_FLOAT_EQ(shape[5].x, 2.5f * 1.65f);
    EXPECT_FLOAT_EQ(shape[5].y, 5.0f * 1.15f);
    EXPECT_FLOAT_EQ(shape[5].z, 1.5f);
    EXPECT_FLOAT_EQ(shape[5].tu, 0.25f);
}

// ------------------------------------------------------------------- beam

TEST(TunnelBeam, ConeAndHundredDiscsFromTheRingAwayFromTheApex) {
    // Ten points on a circle of radius 0.6, about a tenth of a turn apart. The apex lies 7.02
    // units behind the ring's plane, so the beam widens as it runs on towards +z.
    Vector3 ring[10];
    for (int k = 0; k < 10; ++k)
        ring[k] = Vector3(std::cos(k * 0.628318f) * 0.6f, std::sin(k * 0.628318f) * 0.6f, 4.02f);
    const Vector3 apex(0.0f, 0.0f, -3.0f);
    VertexSet beam;
    ASSERT_TRUE(tunnel::AllocateBeam(&beam, 10));
    tunnel::BuildBeam(ring, 10, apex, &beam, 50.0f, 0xFFFFFF);
    // 20 is two rings of ten points for the cone, 60 is six indices for each of its ten sides, and
    // 10 is the number of ring points. The disc vertices are reached through the second pointer
    // and are not what count2 measures.
    EXPECT_EQ(beam.count1, 20);
    EXPECT_EQ(beam.count2, 60);
    EXPECT_EQ(beam.count3, 10);
    // The pointers have to be cast back to the vertex and index types the builder wrote: the cone,
    // then the discs, then the cone's indices.
    const auto* cone = static_cast<const D3DLVERTEX*>(beam.first);
    const auto* discs = static_cast<const D3DLVERTEX*>(beam.second);
    const auto* indices = static_cast<const uint16_t*>(beam.third);

    // Point 0 lies at (0.6, 0, 4.02); its direction from the apex is (0.6, 0, 7.02)
    // over its length 7.045595.
    const double dx = 0.6 / 7.045595, dz = 7.02 / 7.045595;
    struct Point {
        const D3DLVERTEX* v;
        double along;  // distance from the ring point
        uint32_t colour;
        float tv;
    };
    // The cone fades from alpha 0x80 at the ring to 0 at its far end, 50 units on. Disc n starts
    // at vertex 10 n and lies 0.5 n from the ring, with tv = 1 - n / 100, so disc 50 is at 25 with
    // tv 0.5. Disc 0 is opaque, while the later discs sampled here have alpha 5.
    const Point points[] = {
        {&cone[0], 0.0, 0x80FFFFFF, 1.0f},     {&cone[10], 50.0, 0x00FFFFFF, 0.0f},
        {&discs[0], 0.0, 0xFFFFFFFF, 1.0f},    {&discs[10], 0.5, 0x05FFFFFF, 0.99f},
        {&discs[500], 25.0, 0x05FFFFFF, 0.5f}, {&discs[990], 49.5, 0x05FFFFFF, 0.01f},
    };
    for (const Point& p : points) {
        EXPECT_NEAR(p.v->x, 0.6 + p.along * dx, 1e-3);
        EXPECT_NEAR(p.v->y, 0.0, 1e-3);
        EXPECT_NEAR(p.v->z, 4.02 + p.along * dz, 1e-3);
        EXPECT_EQ(p.v->color, p.colour);
        EXPECT_NEAR(p.v->tv, p.tv, 1e-6f);
        EXPECT_EQ(p.v->tu, 0.0f);
    }
    // tu depends on the point and not on the disc: point 3 of 10 gives 0.3 on disc 37 as well.
    EXPECT_FLOAT_EQ(discs[10 * 37 + 3].tu, 0.3f);
    // The first six are side 0, joining points 0 and 1 to 10 and 11 on the far ring. The last six
    // are side 9, whose next point wraps to 0 and 10.
    const uint16_t expected[12] = {0, 1, 10, 1, 11, 10, 9, 0, 19, 0, 10, 19};
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(indices[j], expected[j]) << j;
    // Side 9 starts at index 9 x 6 = 54.
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(indices[54 + j], expected[6 + j]) << j;
    FreeVertexSet(&beam);
    // The second call checks that freeing an already freed set is allowed, which works only if the
    // first call left it empty.
    FreeVertexSet(&beam);
    EXPECT_EQ(beam.first, nullptr);
}

// ------------------------------------------------------------------- schedules

struct Step {
    // The rows of a table are played in order as successive frames; fired says whether the event
    // arrives in that frame.
    float t;
    bool fired;
    float value;
};

TEST(TunnelSchedules, FieldOfViewNarrowsAtTheStartAndKicksOnItsEvent) {
    // The opening falls from 150 to 50 in half a second, 200 per second. The event at 1.0 s starts
    // at 50 and climbs to 150 in 0.2 s, so 1.1 s gives 100, then falls back at 200 per second and
    // is over at 1.7 s.
    const Step steps[] = {
        {0.0f, false, 150.0f}, {0.25f, false, 100.0f}, {0.5f, false, 50.0f},
        {0.9f, false, 50.0f},  {1.0f, true, 50.0f},    {1.1f, false, 100.0f},
        {1.2f, false, 150.0f}, {1.45f, false, 100.0f}, {1.7f, false, 50.0f},
        {2.0f, false, 50.0f},
    };
    // One kick for the whole table: it remembers when its event came, and the rows after the event
    // depend on that.
    tunnel::Kick kick;
    for (const Step& s : steps)
        EXPECT_NEAR(tunnel::FieldOfView(&kick, s.t, s.fired), s.value, 0.01f) << "t " << s.t;
    EXPECT_EQ(kick.on, 0);
}

TEST(TunnelSchedules, BallKickPushesBackAndReturns) {
    // The opening brings the ball from -50 to -20 in 0.2 s. The event at 1.0 s pushes it back to
    // -50 over half a second, 60 per second, so 1.25 s gives -20 - 15 = -35. It then returns in
    // 0.2 s, passing -35 again at 1.6 s.
    const Step steps[] = {
        {0.0f, false, -50.0f}, {0.1f, false, -35.0f},  {0.2f, false, -20.0f},
        {1.0f, true, -20.0f},  {1.25f, false, -35.0f}, {1.5f, false, -50.0f},
        {1.6f, false, -35.0f}, {1.7f, false, -20.0f},  {3.0f, false, -20.0f},
    };
    tunnel::Kick kick;
    for (const Step& s : steps)
        EXPECT_NEAR(tunnel::BallOffset(&kick, s.t, s.fired), s.value, 0.01f) << "t " << s.t;
}

TEST(TunnelSchedules, EchoShrinksFromAQuarterAndGoesOffAfterHalfASecond) {
    struct EchoStep {
        float t;
        bool fired;
        int on;
        float value;
    };
    // The value is 0.25 - 0.5 x the time since the event, so 0.2 s later it is 0.15. At exactly
    // half a second it has reached 0 but the echo is still on; the next frame turns it off, and a
    // new event starts it again from 0.25.
    const EchoStep steps[] = {
        {1.0f, true, 1, 0.25f},  {1.2f, false, 1, 0.15f}, {1.5f, false, 1, 0.0f},
        {1.52f, false, 0, 0.0f}, {2.0f, true, 1, 0.25f},
    };
    tunnel::Echo echo;
    for (const EchoStep& s : steps) {
        tunnel::UpdateEcho(&echo, s.t, s.fired);
        EXPECT_EQ(echo.on, s.on) << "t " << s.t;
        // The value has no meaning to check once the echo is off.
        if (s.on) {
            EXPECT_NEAR(echo.value, s.value, 1e-4f) << "t " << s.t;
        }
    }
}

TEST(TunnelSchedules, BlobsSlideIntoViewFrom2To4Seconds) {
    // The slide waits at -80, jumps to -30 at 2 s and then moves 11 units per second until it
    // rests at -8. At 3.99 s that is -30 + 1.99 x 11 = -8.11.
    const Step steps[] = {{0.0f, false, -80.0f}, {1.99f, false, -80.0f}, {2.0f, false, -30.0f},
                          {3.0f, false, -19.0f}, {3.99f, false, -8.11f}, {4.0f, false, -8.0f},
                          {30.0f, false, -8.0f}};
    for (const Step& s : steps)
        EXPECT_NEAR(tunnel::BlobSlide(s.t), s.value, 1e-3f) << "t " << s.t;
}

TEST(TunnelSchedules, StormAndFadeAlphas) {
    struct Case {
        float t;
        uint32_t storm, fade;
    };
    // 3.003 x 84.915 falls just short of 255, so full black comes with the next
    // millisecond after 38.003.
    const Case cases[] = {
        {35.0f, 191, 0},   {34.0f, 127, 0},     {36.0f, 255, 84},  {37.0f, 255, 169},
        {38.0f, 255, 254}, {38.004f, 255, 255}, {42.0f, 255, 255}, {32.5f, 31, 0},
    };
    for (const Case& c : cases) {
        // Storm alpha is 63.75 per second from 32 s, cut to a whole number and capped at 255: 2 s
        // in, 127.5 becomes 127.
        if (c.t >= 32.0f) {
            EXPECT_EQ(tunnel::StormAlpha(c.t), c.storm) << "t " << c.t;
        }
        // Before 35 s the fade is not evaluated, so the zeros in those rows of the table only fill
        // the column.
        if (c.t >= 35.0f) {
            EXPECT_EQ(tunnel::FadeAlpha(c.t), c.fade) << "t " << c.t;
        }
    }
}

TEST(TunnelSchedules, WipeLeftEdgeSweepsAcross) {
    // The edge starts at -600 and moves 412.92 pixels per second: 1.5 s gives -600 + 619.38 =
    // 19.38.
    const Step steps[] = {{0.0f, false, -600.0f}, {1.5f, false, 19.38f}, {2.9f, false, 597.468f}};
    for (const Step& s : steps)
        EXPECT_NEAR(tunnel::WipeLeft(s.t, 640.0f), s.value, 1e-2f) << "t " << s.t;
}

TEST(TunnelBlobs, MeshesMorphOnlyWhenAllFourHaveOneVertexCount) {
    std::vector<D3DVERTEX> a(10), b(10), c(12), none;
    struct Case {
        std::vector<D3DVERTEX>*sa, *sb, *ba, *bb;
        bool ok;
    };
    // The second and third rows hold two pairs of equal counts that differ from each other, 10
    // against 12, so comparing within pairs would not be enough. Four empty meshes agree in count
    // and are still refused.
    const Case cases[] = {
        {&a, &b, &b, &a, true},        {&a, &c, &c, &a, false}, {&c, &a, &a, &c, false},
        {&a, &b, &c, &a, false},       {&a, &b, &b, &c, false}, {&none, &none, &none, &none, false},
        {&a, &none, &none, &a, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        O3DMesh sa = MeshOf(*k.sa), sb = MeshOf(*k.sb), ba = MeshOf(*k.ba), bb = MeshOf(*k.bb);
        // Empty meshes get a null pointer, as data() of an empty vector may return something else.
        for (O3DMesh* m : {&sa, &sb, &ba, &bb})
            if (m->vertexCount == 0)
                m->vertices = nullptr;
        EXPECT_EQ(tunnel::BlobsMatch(sa, sb, ba, bb), k.ok) << "case " << i;
    }
}

// ------------------------------------------------------------------- on the device

TEST(TunnelRelease, SafeBeforeLoadAndTwice) {
    // Nothing has been loaded by this test yet and there is no device, so release must cope with
    // both and still report 0.
    EXPECT_EQ(tunnel::ReleasePart(nullptr), 0);
    EXPECT_EQ(tunnel::ReleasePart(nullptr), 0);
    RealDevice d;
    ASSERT_TRUE(d.ok()) << d.failure();
    tunnel::LoadPart(d.device);
    EXPECT_NE(tunnel::test::State().wipeTexture, nullptr);
    EXPECT_NE(tunnel::test::State().beam.first, nullptr);
    // The first call gives back what was loaded and the second finds nothing left. The cleared
    // pointers checked below are what makes the repeat harmless.
    EXPECT_EQ(tunnel::ReleasePart(d.device), 0);
    EXPECT_EQ(tunnel::ReleasePart(d.device), 0);
    EXPECT_EQ(tunnel::test::State().wipeTexture, nullptr);
    EXPECT_EQ(tunnel::test::State().ball.vertices, nullptr);
    EXPECT_EQ(tunnel::test::State().beam.first, nullptr);
    EXPECT_EQ(tunnel::test::State().edges, nullptr);
    ReleaseTextures();
}

// Loads the part on a real device for each test and resets its schedules, then releases
// everything. Tests drive it through Update, which keeps one FrameInfo across calls, and read the
// outcome from the part's own state.
class TunnelPart : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(d_.ok()) << d_.failure();
        tunnel::LoadPart(d_.device);
        // The part's state lives outside the fixture, so kicks, echoes and beams started by an
        // earlier test have to be reset here.
        tunnel::test::ResetSchedules();
    }
    void TearDown() override {
        // The part and the textures go first, while the device held by d_ still exists; members
        // are destroyed after TearDown. The data folder is put back because a derived fixture
        // points it elsewhere.
        tunnel::ReleasePart(d_.device);
        ReleaseTextures();
        platform::SetDataFolder(savedFolder_);
    }
    void Update(float t) {
        // The frame is reused, so a sync flag set by a test stays raised until an update takes it.
        frame_.PartTime = t;
        tunnel::UpdatePart(d_.device, &frame_);
    }
    const tunnel::PartState& S() const { return tunnel::test::State(); }

    // Stencil value 1 over the columns [x0, x1) and 0 elsewhere, the screen black.
    void MarkStencilBand(float x0, float x1) {
        d_.ClearAll(0x00000000);
        IDirect3DDevice7* dev = d_.device;
        dev->BeginScene();
        // Strip order: bottom left, top left, bottom right, top right. The coordinates are already
        // in screen pixels, so no transform moves the band's edges.
        D3DTLVERTEX quad[4] = {
            D3DTLVERTEX(D3DVECTOR{x0, 480.0f, 0.5f}, 0.5f, 0, 0, 0, 0),
            D3DTLVERTEX(D3DVECTOR{x0, 0.0f, 0.5f}, 0.5f, 0, 0, 0, 0),
            D3DTLVERTEX(D3DVECTOR{x1, 480.0f, 0.5f}, 0.5f, 0, 0, 0, 0),
            D3DTLVERTEX(D3DVECTOR{x1, 0.0f, 0.5f}, 0.5f, 0, 0, 0, 0),
        };
        dev->SetTexture(0, nullptr);
        dev->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
        dev->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        // ZERO for the source and ONE for the destination leave the colour buffer as it was. The
        // quad marks the stencil without lighting a pixel, which matters since the tests count lit
        // pixels.
        dev->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO);
        dev->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        dev->SetRenderState(D3DRENDERSTATE_STENCILENABLE, TRUE);
        // Every pixel of the quad passes and has its stencil value replaced by the reference, 1.
        dev->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS);
        dev->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_REPLACE);
        dev->SetRenderState(D3DRENDERSTATE_STENCILREF, 1);
        dev->SetRenderState(D3DRENDERSTATE_STENCILWRITEMASK, 0xFFFFFFFF);
        dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0);
        // Stencil use and the replace operation are put back so they do not carry over into the
        // part's drawing. The depth, cull and blend states set above stay as they are.
        dev->SetRenderState(D3DRENDERSTATE_STENCILENABLE, FALSE);
        dev->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP);
        dev->EndScene();
    }

    RealDevice d_;
    FrameInfo frame_ = {};
    // Taken when the fixture is constructed, before any SetUp or test body can change the folder.
    std::string savedFolder_ = platform::DataFolder();
};

TEST_F(TunnelPart, LoadsTheShowsMeshesAndBuildsTheBandsAt0To675) {
    EXPECT_EQ(S().tunnelOk, 1);
    EXPECT_EQ(S().blobsOk, 1);
    EXPECT_GT(S().ball.vertexCount, 0u);
    EXPECT_GT(S().edgeCount, 0);
    EXPECT_NE(S().wipeTexture, nullptr);
    for (int slot = 0; slot < 15; ++slot) {
        // The first vertex of the slot's near row, and below it the last vertex of its far row, so
        // both ends of each pair of rows are covered. Slot 14 reaches 630 + 45 = 675.
        EXPECT_EQ(S().tunnel[2 * slot * 48].z, 45.0f * slot);
        EXPECT_EQ(S().tunnel[(2 * slot + 1) * 48 + 47].z, 45.0f * slot + 45.0f);
    }
    // The next band to build starts at 630 although slot 14 was filled there at load: the ring
    // cycles through slots 0 to 13, and slot 0 is the first to be rebuilt.
    EXPECT_EQ(S().bands.nextBandZ, 630.0f);
    EXPECT_EQ(S().bands.slot, 0);
    // The ball is centred.
    double sx = 0, sy = 0, sz = 0;
    for (uint32_t i = 0; i < S().ball.vertexCount; ++i) {
        sx += S().ball.vertices[i].x;
        sy += S().ball.vertices[i].y;
        sz += S().ball.vertices[i].z;
    }
    const double n = S().ball.vertexCount;
    EXPECT_NEAR(sx / n, 0.0, 1e-3);
    EXPECT_NEAR(sy / n, 0.0, 1e-3);
    EXPECT_NEAR(sz / n, 0.0, 1e-3);
}

TEST_F(TunnelPart, EyeAndTargetFollowThePath) {
    struct Case {
        float t;
        Vector3 eye, target;
    };
    // The eye is on the path at z = 150 t and the target on the path 50 units further. At 1 s the
    // eye has x = 20 sin 1.5 = 19.9499 at z = 150, and the target x = 20 sin 2 = 18.18595 at z =
    // 200.
    const Case cases[] = {
        {0.0f, {0.0f, 15.0f, 0.0f}, {9.58851f, 8.10453f, 50.0f}},
        {1.0f, {19.94990f, -14.84989f, 150.0f}, {18.18595f, -9.80465f, 200.0f}},
        {2.5f, {-11.43123f, 5.19953f, 375.0f}, {-17.89979f, -9.03018f, 425.0f}},
    };
    for (const Case& c : cases) {
        Update(c.t);
        EXPECT_NEAR(S().tunnelZ, c.eye.z, 1e-3f) << "t " << c.t;
        EXPECT_NEAR(S().eye.x, c.eye.x, 1e-3f) << "t " << c.t;
        EXPECT_NEAR(S().eye.y, c.eye.y, 1e-3f) << "t " << c.t;
        EXPECT_NEAR(S().eye.z, c.eye.z, 1e-3f) << "t " << c.t;
        EXPECT_NEAR(S().target.x, c.target.x, 1e-3f) << "t " << c.t;
        EXPECT_NEAR(S().target.y, c.target.y, 1e-3f) << "t " << c.t;
        EXPECT_NEAR(S().target.z, c.target.z, 1e-3f) << "t " << c.t;
    }
}

TEST_F(TunnelPart, FieldOfViewWithoutEventsAndTheProjectionItSets) {
    const Step steps[] = {{0.0f, false, 150.0f}, {0.25f, false, 100.0f}, {0.5f, false, 50.0f}};
    for (const Step& s : steps) {
        Update(s.t);
        EXPECT_NEAR(S().fov, s.value, 0.01f) << "t " << s.t;
        D3DMATRIX set;
        // Read back from the device straight after the update, so it also shows that the
        // projection is set there and not left to the drawing call.
        d_.device->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &set);
        const Matrix4 expected = ProjectionMatrix(s.value, 1.0f, 1000.0f, 0.7f);
        EXPECT_NEAR(set._22, expected.At(2, 2), 1e-3f) << "t " << s.t;
        EXPECT_NEAR(set._11, expected.At(1, 1), 1e-3f) << "t " << s.t;
    }
}

// Each sync id is taken in the frame it is seen, cleared, and starts its effect;
// ids 10 and 11 belong to nobody here and stay.
TEST_F(TunnelPart, SyncIdsZeroToNineAreTakenAndCleared) {
    for (int id = 0; id <= 9; ++id) {
        tunnel::test::ResetSchedules();
        // A frame without new events at 5 s, when both openings have finished: the field of view
        // rests at 50 and the ball at -20.
        Update(5.0f);
        // Flags 10 and 11 are still raised from the previous round, as the part does not take
        // them, so all flags are cleared by hand.
        for (int k = 0; k < kSyncFlagCount; ++k)
            frame_.SyncFlags[k] = 0;
        frame_.SyncFlags[id] = 1;
        frame_.SyncFlags[10] = 1;
        frame_.SyncFlags[11] = 1;
        Update(5.02f);
        for (int k = 0; k <= 9; ++k)
            EXPECT_EQ(frame_.SyncFlags[k], 0) << "id " << id << " flag " << k;
        EXPECT_EQ(frame_.SyncFlags[10], 1);
        EXPECT_EQ(frame_.SyncFlags[11], 1);
        // Id 0 starts the field of view kick, 1 the ball kick, 2 to 7 the six beams, 8 and 9 the
        // two echoes. Each check also runs for the other ids, so an id that starts a second effect
        // fails.
        EXPECT_EQ(S().fovKick.on, id == 0 ? 1 : 0) << "id " << id;
        // In the frame of the event itself the kick has run for no time, so the value is still the
        // resting one, whichever id was raised.
        EXPECT_NEAR(S().fov, 50.0f, 1e-3f) << "id " << id;
        EXPECT_EQ(S().ballKick.on, id == 1 ? 1 : 0) << "id " << id;
        EXPECT_NEAR(S().ballOffset, -20.0f, 1e-3f) << "id " << id;
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(S().strobe[k], id == 2 + k ? 1 : 0) << "id " << id << " beam " << k;
        EXPECT_EQ(S().echoA.on, id == 8 ? 1 : 0) << "id " << id;
        EXPECT_EQ(S().echoB.on, id == 9 ? 1 : 0) << "id " << id;
        if (id == 8) {
            EXPECT_NEAR(S().echoA.value, 0.25f, 1e-6f);
        }
        if (id == 9) {
            EXPECT_NEAR(S().echoB.value, 0.25f, 1e-6f);
        }
        if (id == 0) {
            // 0.1 s after the event at 5.02 s, halfway up the climb from 50 to 150.
            Update(5.12f);
            EXPECT_NEAR(S().fov, 100.0f, 0.01f);
        }
        if (id == 1) {
            // 0.25 s after the event, halfway back from -20 to -50.
            Update(5.27f);
            EXPECT_NEAR(S().ballOffset, -35.0f, 0.01f);
        }
        if (id >= 2 && id <= 7) {
            // A beam is still lit 0.18 s after its event and dark at 0.22 s.
            Update(5.2f);
            EXPECT_EQ(S().strobe[id - 2], 1) << "id " << id;
            Update(5.24f);
            EXPECT_EQ(S().strobe[id - 2], 0) << "id " << id;
        }
    }
}

TEST_F(TunnelPart, BandSlotAndNextBandZAtHalfASecond) {
    // 26 frames, 50 per second. The camera crosses 45 at 0.3 s, which rebuilds slot 0, and at 0.5
    // s it is at 75, inside the band held by slot 1.
    for (int f = 0; f <= 25; ++f)
        Update(static_cast<float>(f) / 50.0f);
    EXPECT_EQ(S().bands.slot, 1);
    EXPECT_FLOAT_EQ(S().bands.nextBandZ, 675.0f);
    EXPECT_EQ(S().tunnel[0].z, 630.0f);
    EXPECT_EQ(S().tunnel[48 + 20].z, 675.0f);
    EXPECT_EQ(S().tunnel[2 * 48].z, 45.0f);
    // Rebuilt rows sit on the path at their new depth.
    EXPECT_NEAR(S().tunnel[0].x - S().shape[0].x * 2.0f, tunnel::PathX(630.0f), 1e-3f);
}

TEST_F(TunnelPart, CrossSectionHalfwayBetweenProfiles4And3At0Point4) {
    Update(0.4f);
    // At 0.4 s the step from profile 4 to profile 3 is half done, so each expected value is the
    // plain mean of the two, which is the inner 0.5 in the products below.
    const D3DVERTEX* p4 = S().profiles[4];
    const D3DVERTEX* p3 = S().profiles[3];
    for (int i : {0, 11, 24, 47}) {
        // The kept shape is the halved one the inner tunnel uses.
        EXPECT_NEAR(S().shape[i].x, 0.5f * 1.65f * 0.5f * (p4[i].x + p3[i].x), 1e-4f) << i;
        EXPECT_NEAR(S().shape[i].y, 0.5f * 1.15f * 0.5f * (p4[i].y + p3[i].y), 1e-4f) << i;
        // The outer tunnel's rows were fitted with the full shape.
        const D3DVERTEX& v = S().tunnel[2 * 48 + i];
        // Vertices from 2 x 48 on are slot 1's near row. The path is taken at the vertex's own
        // depth and the stretch is used without the extra 0.5, since the rows are fitted before
        // the shape is halved for the inner tunnel.
        EXPECT_NEAR(v.x, tunnel::PathX(v.z) + 1.65f * 0.5f * (p4[i].x + p3[i].x), 1e-3f) << i;
        EXPECT_NEAR(v.y, tunnel::PathY(v.z) + 1.15f * 0.5f * (p4[i].y + p3[i].y), 1e-3f) << i;
    }
    // 0.8 s starts the step from 3 to 1 with f = 0, so profile 3 stands alone.
    Update(0.8f);
    for (int i : {0, 30})
        EXPECT_NEAR(S().shape[i].x, 0.5f * 1.65f * p3[i].x, 1e-4f) << i;
}

TEST_F(TunnelPart, StormFadeAndOverlayColoursOverTheLastSeconds) {
    struct Case {
        float t;
        int storm;
        uint32_t stormColour;
        int fade;
        uint32_t fadeColour, overlayColour;
    };
    // At 36 s the fade alpha is 84 (0x54) and the overlay has 255 - 84 = 171 (0xAB): the overlay
    // loses what the fade gains. At 32 s the storm is not yet on and its vertices hold alpha 0x80,
    // not a value from the storm's own ramp.
    const Case cases[] = {
        {32.0f, 0, 0x80FFFFFF, 0, 0x00000000, 0xFFFFFFFF},
        {34.0f, 1, 0x7FFFFFFF, 0, 0x00000000, 0xFFFFFFFF},
        {36.0f, 1, 0xFFFFFFFF, 1, 0x54010101, 0xABFFFFFF},
        {38.004f, 1, 0xFFFFFFFF, 1, 0xFF010101, 0x00FFFFFF},
        {41.98f, 1, 0xFFFFFFFF, 1, 0xFF010101, 0x00FFFFFF},
    };
    for (const Case& c : cases) {
        Update(c.t);
        EXPECT_EQ(S().stormOn, c.storm) << "t " << c.t;
        EXPECT_EQ(S().fadeOn, c.fade) << "t " << c.t;
        // The first, a middle and the last of the 1200 storm vertices, four for each of 300 quads.
        for (int v : {0, 599, 1199})
            EXPECT_EQ(S().storm[v].color, c.stormColour) << "t " << c.t;
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(S().fadeQuad[v].color, c.fadeColour) << "t " << c.t;
            EXPECT_EQ(S().overlayQuad[v].color, c.overlayColour) << "t " << c.t;
        }
    }
    // At the part's end the storm has reached the tentacles' starting phase 10.
    Update(42.0f);
    // The same phase 10 and third argument 1 are what the tentacles' test expects at that part's
    // time 0. If this end position changes, the start there has to change with it or the storm
    // jumps between the parts.
    for (int i : {0, 1, 150, 299}) {
        const Matrix4 m = storm::StormQuadMatrix(i, 10.0f, 1.0f);
        const Vector3 corner = TransformPoint(storm::TemplateCorner(3), m);
        EXPECT_NEAR(S().storm[4 * i + 3].z, corner.z, 1e-2f) << i;
        EXPECT_NEAR(S().storm[4 * i + 3].x, corner.x, 1e-2f) << i;
    }
}

TEST_F(TunnelPart, WipeQuadSpansTheBandEdgeAndEndsAt3Seconds) {
    struct Case {
        float t;
        int on;
        float left, right;
    };
    // The quad is 640 wide, so right is left + 640; at 2.98 s left is -600 + 2.98 x 412.92 =
    // 630.5. At 3 s the wipe is off and the zeros are not compared.
    const Case cases[] = {{0.0f, 1, -600.0f, 40.0f},
                          {1.5f, 1, 19.38f, 659.38f},
                          {2.98f, 1, 630.5f, 1270.5f},
                          {3.0f, 0, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        Update(c.t);
        EXPECT_EQ(S().wipeOn, c.on) << "t " << c.t;
        if (!c.on)
            continue;
        // Corners in strip order: bottom left, top left, bottom right, top right. The texture is
        // sampled from 0.02 to 0.98, with the larger tv at the bottom of the screen.
        const D3DTLVERTEX* q = S().wipeQuad;
        EXPECT_NEAR(q[0].sx, c.left, 0.05f) << "t " << c.t;
        EXPECT_NEAR(q[1].sx, c.left, 0.05f);
        EXPECT_NEAR(q[2].sx, c.right, 0.05f);
        EXPECT_NEAR(q[3].sx, c.right, 0.05f);
        EXPECT_EQ(q[0].sy, 480.0f);
        EXPECT_EQ(q[1].sy, 0.0f);
        EXPECT_EQ(q[2].sy, 480.0f);
        EXPECT_EQ(q[3].sy, 0.0f);
        EXPECT_EQ(q[0].tu, 0.02f);
        EXPECT_EQ(q[0].tv, 0.98f);
        EXPECT_EQ(q[3].tu, 0.98f);
        EXPECT_EQ(q[3].tv, 0.02f);
    }
}

TEST_F(TunnelPart, CaptionsWindowsAndAlphas) {
    struct Case {
        float t;
        int on1, on2;
        uint32_t alpha1, alpha2;
    };
    // The two windows overlap: at 19 s the first caption is on its way out at 76 while the second
    // is coming in at 61. An alpha of 0 in a row whose caption is off is not compared.
    const Case cases[] = {
        {12.0f, 0, 0, 0, 0},   {16.0f, 1, 0, 199, 0}, {19.0f, 1, 1, 76, 61},
        {23.0f, 0, 1, 0, 199}, {28.0f, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Update(c.t);
        EXPECT_EQ(S().caption1, c.on1) << "t " << c.t;
        EXPECT_EQ(S().caption2, c.on2) << "t " << c.t;
        if (c.on1) {
            EXPECT_NEAR(static_cast<double>(S().alpha1), c.alpha1, 1.0) << "t " << c.t;
        }
        if (c.on2) {
            EXPECT_NEAR(static_cast<double>(S().alpha2), c.alpha2, 1.0) << "t " << c.t;
        }
    }
}

// Counts pixels with any colour in columns x0 up to but not including x1, ignoring the alpha byte.
// It reads 480 rows of 640, so callers check the size of the picture first.
int CountLit(const std::vector<uint32_t>& pixels, int x0, int x1) {
    int lit = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = x0; x < x1; ++x)
            if ((pixels[y * 640 + x] & 0x00FFFFFF) != 0)
                ++lit;
    return lit;
}

// While the wipe runs the part draws only where the stencil holds 1; the screen
// is not cleared, so everything outside the band stays black.
TEST_F(TunnelPart, DuringTheWipeNothingLandsOutsideTheStencilBand) {
    for (float t : {0.5f, 1.5f, 2.5f}) {
        Update(t);
        // Has to come directly before the part draws: it clears the screen and writes the stencil
        // the part is tested against, so any light outside the columns 100 to 259 comes from the
        // part.
        MarkStencilBand(100.0f, 260.0f);
        tunnel::RenderPart(d_.device);
        const std::vector<uint32_t> pixels = d_.ReadBackBuffer();
        ASSERT_EQ(pixels.size(), 640u * 480u);
        EXPECT_EQ(CountLit(pixels, 0, 100), 0) << "t " << t;
        EXPECT_EQ(CountLit(pixels, 260, 640), 0) << "t " << t;
        if (t == 1.5f) {  // the wipe's own black lies right of x = 320 at 1.5 s
            EXPECT_GT(CountLit(pixels, 100, 260), 160 * 480 / 2) << "t " << t;
        }
    }
}

TEST_F(TunnelPart, AfterTheWipeThePartDrawsTheWholeScreen) {
    // Half a second after the wipe's end. The same stencil band is laid down, and now it must no
    // longer hold the part back: more than half of the pixels on either side of it have to be lit.
    Update(3.5f);
    MarkStencilBand(100.0f, 260.0f);
    tunnel::RenderPart(d_.device);
    const std::vector<uint32_t> pixels = d_.ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 640u * 480u);
    EXPECT_GT(CountLit(pixels, 0, 100), 100 * 480 / 2);
    EXPECT_GT(CountLit(pixels, 260, 640), 380 * 480 / 2);
}

// ------------------------------------------------------------------- mends

class TunnelMeshes : public TunnelPart {
  protected:
    // Leaves out the load the base fixture does, because each test first writes its own data
    // folder and then loads from it. The base TearDown still releases the part.
    void SetUp() override { ASSERT_TRUE(d_.ok()) << d_.failure(); }
    // A data folder holding the five profiles with the given vertex counts and the
    // two blobs with theirs (0: no file); no ball, no pictures.
    void UseFolder(const int profileCounts[5], int blobA, int blobB) {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("lockstep-tunnel-" + std::to_string(getpid()));
        // Removes the files of the case before, so a count of 0 really means the file is absent.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "objects");
        auto write = [&](const std::string& name, int count) {
            if (count == 0)
                return;
            std::vector<D3DVERTEX> vertices;
            for (int i = 0; i < count; ++i) {
                // The points lie on a circle of radius 10 in the y-z plane with x = 0. Since a
                // profile has x and z swapped when it is taken, the circle ends up across the
                // tunnel, in x and y.
                const float a = 6.2831853f * i / count;
                vertices.push_back(
                    D3DVERTEX(D3DVECTOR{0.0f, 10.0f * std::cos(a), 10.0f * std::sin(a)},
                              D3DVECTOR{0, 0, 1}, 0.0f, static_cast<float>(i) / count));
            }
            std::vector<uint16_t> indices;
            // A fan around vertex 0 gives count - 2 triangles, and none for fewer than three
            // vertices.
            for (int i = 0; i + 2 < count; ++i) {
                indices.push_back(0);
                indices.push_back(static_cast<uint16_t>(i + 1));
                indices.push_back(static_cast<uint16_t>(i + 2));
            }
            writers::WriteO3D(folder_ / "objects" / name, vertices, indices);
        };
        for (int p = 0; p < 5; ++p)
            write("tor0" + std::to_string(p) + ".o3d", profileCounts[p]);
        write("blob01.o3d", blobA);
        write("blob02.o3d", blobB);
        platform::SetDataFolder(folder_.string());
    }
    void TearDown() override {
        // The base releases the part and restores the data folder setting first; the files are
        // deleted after nothing points at them any more.
        TunnelPart::TearDown();
        std::filesystem::remove_all(folder_);
    }
    // A whole run of frames across the part's schedules, drawing each.
    void RunFrames() {
        // The times fall in the opening, the blobs' slide during the wipe, the stretch after it,
        // the storm and the fade, so each of these runs with whatever meshes were loaded.
        for (float t : {0.0f, 0.4f, 2.2f, 2.6f, 5.0f, 33.0f, 36.0f}) {
            // Raised again before each update, because the part clears both flags when it takes
            // them; this way the two echoes are on in every frame drawn.
            frame_.SyncFlags[8] = 1;
            frame_.SyncFlags[9] = 1;
            Update(t);
            tunnel::RenderPart(d_.device);
        }
    }
    std::filesystem::path folder_;
};

TEST_F(TunnelMeshes, ProfilesOrBlobsThatDoNotFitAreLeftOut) {
    struct Case {
        int profiles[5];
        int blobA, blobB;
        int tunnelOk, blobsOk;
    };
    // More than 48 vertices is accepted, as in the second row; 47, 10 or a missing file is not.
    // All five profiles are needed, including profile 0, which the cross-section cycle does not
    // use. A bad profile does not take the blobs with it, nor the other way round.
    const Case cases[] = {
        {{48, 48, 48, 48, 48}, 30, 30, 1, 1}, {{60, 48, 50, 48, 49}, 30, 30, 1, 1},
        {{48, 48, 48, 47, 48}, 30, 30, 0, 1}, {{10, 48, 48, 48, 48}, 30, 30, 0, 1},
        {{48, 48, 48, 48, 0}, 30, 30, 0, 1},  {{48, 48, 48, 48, 48}, 30, 40, 1, 0},
        {{48, 48, 48, 48, 48}, 40, 30, 1, 0}, {{48, 48, 48, 48, 48}, 0, 30, 1, 0},
        {{0, 0, 0, 0, 0}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        UseFolder(c.profiles, c.blobA, c.blobB);
        tunnel::LoadPart(d_.device);
        tunnel::test::ResetSchedules();
        EXPECT_EQ(S().tunnelOk, c.tunnelOk) << c.profiles[0] << " " << c.profiles[3];
        EXPECT_EQ(S().blobsOk, c.blobsOk) << c.blobA << " " << c.blobB;
        // No ball file is written to this folder, so the part also has to run without a ball in
        // every case.
        EXPECT_EQ(S().ball.vertexCount, 0u);
        if (!c.blobsOk) {
            EXPECT_EQ(S().edges, nullptr);
        }
        // Updating and drawing with what is there reads no array past its end (the
        // sanitizer build checks that).
        RunFrames();
        // Released inside the loop so that the next case starts from an empty part and cannot pass
        // on meshes left from this one.
        tunnel::ReleasePart(d_.device);
    }
}

// Two blob meshes that were read but cannot morph into each other are said
// once, naming both files and their counts; a mesh that could not be read
// was already said as it was read.
TEST_F(TunnelMeshes, BlobsLeftOutForTheirCountsAreSaidOnce) {
    const int profiles[5] = {48, 48, 48, 48, 48};
    struct Case {
        int blobA, blobB;
        // Used as a format string with one %s, which takes the path of the second blob file.
        const char* said;  // after "lockstep: <blob01>: ", or nothing
    };
    const Case cases[] = {
        {30, 40, "30 vertices, but %s, which it morphs into, has 40; the blobs are left out"},
        {40, 30, "40 vertices, but %s, which it morphs into, has 30; the blobs are left out"},
        {30, 30, nullptr},
        {0, 30, nullptr},
    };
    for (const Case& c : cases) {
        UseFolder(profiles, c.blobA, c.blobB);
        const std::string a = (folder_ / "objects" / "blob01.o3d").string();
        const std::string b = (folder_ / "objects" / "blob02.o3d").string();
        // Without this, a line already reported by an earlier test or case would be held back and
        // the captured text would be empty.
        platform::ForgetReports();  // each line is said once per process
        testing::internal::CaptureStderr();
        for (int load = 0; load < 2; ++load) {  // a display rebuild loads again
            tunnel::LoadPart(d_.device);
            tunnel::ReleasePart(d_.device);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        std::string said;
        // Other messages, such as those about files this folder does not have, also go to stderr,
        // so only lines about the blobs being left out are kept.
        std::istringstream lines(err);
        for (std::string line; std::getline(lines, line);)
            if (line.find("blobs are left out") != std::string::npos)
                said += line + "\n";
        // Stays empty when the counts agree or a blob file is absent, which makes the comparison
        // below require that no such line was printed.
        std::string expected;
        if (c.said != nullptr) {
            char text[512];
            std::snprintf(text, sizeof text, c.said, b.c_str());
            expected = "lockstep: " + a + ": " + text + "\n";
        }
        EXPECT_EQ(said, expected) << c.blobA << " " << c.blobB;
    }
}

}  // namespace
