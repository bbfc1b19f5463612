#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "gl_test.h"
#include "scene/angles.h"
#include "scene/scene.h"
#include "shell/init.h"
#include "watch/judge.h"
#include "watch/model.h"
#include "watch/picture.h"

namespace {

// An independent ray-cast of the solid cube where the judges know it stands
// (watch/model.h), turned about X, then Y, then Z as seen from the eye.
using Vec = std::array<double, 3>;

Vec rotated(const Vec& v, double degrees, int axis) {
  const double a = degrees * std::acos(-1.0) / 180.0;
  const double c = std::cos(a);
  const double s = std::sin(a);
  switch (axis) {
    case 0:
      return {v[0], c * v[1] - s * v[2], s * v[1] + c * v[2]};
    case 1:
      return {c * v[0] + s * v[2], v[1], -s * v[0] + c * v[2]};
    default:
      return {c * v[0] - s * v[1], s * v[0] + c * v[1], v[2]};
  }
}

// Eye space to the cube's own frame, in which it spans -kHalfSide..+kHalfSide.
Vec intoCube(const Vec& v, const std::array<float, 3>& angles) {
  return rotated(rotated(rotated(v, -angles[0], 0), -angles[1], 1), -angles[2], 2);
}

constexpr std::size_t kNothing = 0;

// Face hit first by the eye ray through viewport point (px, py): 1 + 2 * axis + (side > 0).
std::size_t faceSeenAt(double px, double py, int width, int height, const std::array<float, 3>& angles) {
  const double tanHalfFov = std::tan(watch::kHalfFieldOfView * std::acos(-1.0) / 180.0);
  const double aspect = double(width) / double(height);
  const Vec origin = intoCube({0.0, 0.0, watch::kEyeDistance}, angles);
  const Vec direction =
      intoCube({(2.0 * px / width - 1.0) * tanHalfFov * aspect, (2.0 * py / height - 1.0) * tanHalfFov, -1.0}, angles);
  double entry = -1e300;
  double exit = 1e300;
  std::size_t face = kNothing;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const double near = (-std::copysign(watch::kHalfSide, direction[axis]) - origin[axis]) / direction[axis];
    const double far = (std::copysign(watch::kHalfSide, direction[axis]) - origin[axis]) / direction[axis];
    if (near > entry) {
      entry = near;
      face = 1 + 2 * axis + (direction[axis] < 0 ? 1 : 0);
    }
    exit = std::min(exit, far);
  }
  return entry < exit ? face : kNothing;
}

// Red, green and blue masks of a visual of 24, 16 and 30 bits.
using Masks = std::array<unsigned long, 3>;
constexpr std::array<Masks, 3> kVisuals{
    {{0xFF0000, 0xFF00, 0xFF}, {0xF800, 0x7E0, 0x1F}, {0x3FF00000, 0xFFC00, 0x3FF}}};

// How a visual stores what is seen of a face index: the judges' colour of face index - 1,
// or black.
unsigned long colourOf(std::size_t face, const Masks& masks) {
  const watch::Rgb c = face == kNothing ? watch::Rgb{0, 0, 0} : watch::kFaceColours.at(face - 1);
  unsigned long pixel = 0;
  for (const auto& [level, mask] : {std::pair{c.r, masks[0]}, {c.g, masks[1]}, {c.b, masks[2]}}) {
    pixel |= watch::stored(static_cast<unsigned long>(std::lround(level * double(watch::top(mask)))), mask);
  }
  return pixel;
}

// The ray-cast as a visual of these masks stores it, top row first, scaled about the centre
// and moved `shift` pixels right and down.
watch::Picture rayCast(int width, int height, const std::array<float, 3>& angles, const Masks& masks, double scale = 1,
                       std::array<int, 2> shift = {}) {
  watch::Picture picture{width, height, {}, masks[0], masks[1], masks[2]};
  for (int y = height; y-- > 0;) {
    for (int x = 0; x < width; ++x) {
      const double u = (x + 0.5 - shift[0] - width / 2.0) / scale + width / 2.0;    // from the left
      const double v = (y + 0.5 + shift[1] - height / 2.0) / scale + height / 2.0;  // from the bottom
      picture.pixels.push_back(colourOf(faceSeenAt(u, v, width, height, angles), masks));
    }
  }
  return picture;
}

void turnTo(const std::array<float, 3>& angles) {
  xRotated = angles[0];
  yRotated = angles[1];
  zRotated = angles[2];
}

watch::Picture mirrored(watch::Picture picture) {
  for (auto row = picture.pixels.begin(); row != picture.pixels.end(); row += picture.width) {
    std::reverse(row, row + picture.width);
  }
  return picture;
}

// About X or Y, so that a face is seen edge on: the cube's outline on that side comes as near
// the window's centre as any frame's can, where its inscribed sphere's does.
const auto kEdgeOn = static_cast<float>(std::asin(watch::kHalfSide / watch::kEyeDistance) * 180 / std::acos(-1.0));

struct View {
  const char* name;
  int width, height;
  std::array<float, 3> angles;
  long idleSteps;  // when non-zero, angles unused: so many idle steps, the last animation()'s, which draws
  int frames = 1;  // with idleSteps, so many, each idleSteps on, one after another in one context
};

class Picture : public GlTest, public ::testing::WithParamInterface<View> {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    init();
    reshape(GetParam().width, GetParam().height);
    glMatrixMode(GL_TEXTURE);  // drawing must not depend on the mode others leave
  }
  // The next frame, over the last one in this context.
  static void draw() {
    const View& view = GetParam();
    for (long step = 1; step < view.idleSteps; ++step) {
      advanceAngles();
    }
    if (view.idleSteps > 0) {
      animation();
    } else {
      turnTo(view.angles);
      DrawCube();
    }
  }
};

TEST_P(Picture, EveryPixelShowsTheNearestFace) {
  const View& view = GetParam();
  for (int frame = 1; frame <= view.frames; ++frame) {
    draw();
    const std::array<float, 3> angles{xRotated, yRotated, zRotated};
    SCOPED_TRACE("frame " + std::to_string(frame));
    const auto pixels = OffscreenContext::readPixels(view.width, view.height);
    int compared = 0;
    int matching = 0;
    const std::uint8_t* got = pixels.data();  // RGBA, bottom row first
    for (int y = 0; y < view.height; ++y) {
      for (int x = 0; x < view.width; ++x, got += 4) {
        const std::size_t face = faceSeenAt(x + 0.5, y + 0.5, view.width, view.height, angles);
        bool interior = true;  // a pixel near an edge may fairly go either way
        for (const auto& [dx, dy] : {std::array{-1.0, 0.0}, {2.0, 0.0}, {0.0, -1.0}, {0.0, 2.0}}) {
          interior = interior && faceSeenAt(x + dx, y + dy, view.width, view.height, angles) == face;
        }
        if (!interior) {
          continue;
        }
        const unsigned long want = colourOf(face, kVisuals[0]);
        bool same = true;
        for (std::size_t c = 0; c < 3; ++c) {
          same = same && std::abs(got[c] - long(watch::channel(want, kVisuals[0][c]).value)) <= 2;
        }
        ++compared;
        matching += same ? 1 : 0;
      }
    }
    EXPECT_GE(matching, compared * 0.995) << matching << " of " << compared << " pixels match";
    // What the program's watchers judge: a frame of the solid cube; mirrored, none. The frame
    // itself; the ray-cast as visuals of 16 and 30 bits store it, and each as saved at 8 bits.
    std::vector<watch::Picture> pictures{watch::fromBytes(view.width, view.height, pixels.data(), 4, true)};
    for (const Masks& masks : {kVisuals[1], kVisuals[2]}) {
      pictures.push_back(rayCast(view.width, view.height, angles, masks));
      pictures.push_back(watch::fromBytes(view.width, view.height, watch::toBytes(pictures.back()).data(), 3, false));
    }
    for (const watch::Picture& picture : pictures) {
      SCOPED_TRACE("picture " + std::to_string(&picture - pictures.data()) + ": the frame; 16 bits, saved; 30, saved");
      const watch::Judgement judgement = watch::judge(picture);
      EXPECT_EQ(judgement.problem, "") << judgement.summary();
      if (judgement.faces == 3) {
        EXPECT_NE(watch::judge(mirrored(picture)).problem, "");
      }
    }
  }
}

TEST_P(Picture, RepaintingDrawsTheSameFrameWithoutTurning) {
  const View& view = GetParam();
  draw();
  const auto first = OffscreenContext::readPixels(view.width, view.height);
  const std::array<float, 3> angles{xRotated, yRotated, zRotated};
  DrawCube();
  EXPECT_EQ(OffscreenContext::readPixels(view.width, view.height), first);
  EXPECT_EQ((std::array<float, 3>{xRotated, yRotated, zRotated}), angles);
}

INSTANTIATE_TEST_SUITE_P(Views, Picture,
                         ::testing::Values(View{"SquareUnturned", 240, 240, {0, 0, 0}, 0},
                                           View{"WideUnturned", 320, 200, {0, 0, 0}, 0},
                                           View{"SquareFromAbove", 240, 240, {30, 45, 0}, 0},
                                           View{"WideFromBelow", 320, 200, {200.5f, 100.25f, 0}, 0},
                                           View{"SquareFromBehind", 240, 240, {61.5f, 201.3f, 0}, 0},
                                           View{"TallTurnedAboutAllAxes", 200, 320, {300, 20, 75}, 0},
                                           View{"WideAfterXWrapped", 320, 200, {0, 0, 0}, 25'000},
                                           // 30 degrees about X between frames: a full turn, half one about Y
                                           View{"SquareFrameAfterFrame", 240, 240, {0, 0, 0}, 1'500, 12},
                                           // nearest the judge's inner bound, on each side
                                           View{"WideEdgeOnAtTheRight", 320, 240, {0, -kEdgeOn, 0}, 0},
                                           View{"WideEdgeOnAtTheLeft", 320, 240, {0, kEdgeOn, 0}, 0},
                                           View{"OddEdgeOnAtTheTop", 201, 201, {kEdgeOn, 0, 0}, 0},
                                           View{"OddEdgeOnAtTheBottom", 201, 201, {-kEdgeOn, 0, 0}, 0}),
                         [](const ::testing::TestParamInfo<View>& param) { return std::string(param.param.name); });

// A picture of each thing the judge refuses but mirrored order (next), for its own reason: ray-cast, or drawn by
// the program without init()'s depth test, so that faces drawn later cover nearer ones.
class Judge : public GlTest {};

TEST_F(Judge, RefusesEachThingNoFrameOfTheCubeShows) {
  reshape(320, 240);
  const auto drawn = [](const std::array<float, 3>& angles) {
    turnTo(angles);
    DrawCube();
    return watch::fromBytes(320, 240, OffscreenContext::readPixels(320, 240).data(), 4, true);
  };
  watch::Picture stray = rayCast(320, 240, {30, 45, 0}, kVisuals[0]);
  stray.pixels[stray.pixels.size() / 2 + 160] = 0x808080;
  std::vector<std::pair<watch::Picture, const char*>> refused{
      {rayCast(320, 240, {30, 45, 0}, kVisuals[0], 1e-3), "nothing but black"},
      {stray, "1 pixels of no colour"},
      {drawn({0, 0, 0}), "4 faces at once"},
      {drawn({0, 45, 0}), "two opposite faces"}};
  // The front face alone reaches 78 pixels from the centre, the judge takes 62 to 117: moved 20
  // pixels, 1.4 times larger passes the bound on that side alone, 0.9 times smaller the other.
  for (const double scale : {1.4, 0.9}) {
    for (const auto& [right, down] : {std::array{-20, 0}, {20, 0}, {0, -20}, {0, 20}}) {
      refused.emplace_back(rayCast(320, 240, {0, 0, 0}, kVisuals[0], scale, {right, down}), "outline");
    }
  }
  for (std::size_t i = 0; i < refused.size(); ++i) {
    const std::string problem = watch::judge(refused[i].first).problem;
    EXPECT_NE(problem.find(refused[i].second), std::string::npos)
        << "picture " << i << ", not \"" << refused[i].second << "\" but: " << problem;
  }
}

// Each corner's three faces give the order's sign another way: taken as drawn, not mirrored.
TEST_F(Judge, TakesEachCornersThreeFacesAsDrawnAndNoneMirrored) {
  for (int corner = 0; corner < 8; ++corner) {
    const auto picture =
        rayCast(320, 240, {corner < 4 ? 30.f : -30.f, 45.f + 90.f * float(corner % 4), 0}, kVisuals[0]);
    EXPECT_EQ(watch::judge(picture).problem, "") << "corner " << corner;
    EXPECT_NE(watch::judge(mirrored(picture)).problem.find("mirrored order"), std::string::npos) << "corner " << corner;
  }
}

}  // namespace
