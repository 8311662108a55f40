// Rect computation on scaled canvases, the Transform sync, layout groups and fitters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_test_util.h"

namespace engine::ui::testing {
namespace {

// One rect described the way content would, and the canvas rect it must resolve to as x, y, width
// and height. The origin is the canvas's lower left corner, with y up.
struct RectCase {
  const char* name;
  Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  Vec2 offsetMin, offsetMax;  // applied after the rest when not NaN
  Rect expected;
};

// NaN marks an offset as not given, since 0 is a valid offset. It has to be tested with isnan,
// because NaN compares unequal even to itself. The code looks at x alone, so both parts of an
// offset are set together.
constexpr float kNo = NAN;

class RectCaseTest : public UiTest, public ::testing::WithParamInterface<RectCase> {};

// A 960x540 screen matched by width: scale 0.5, so the canvas stays 1920x1080 units.
TEST_P(RectCaseTest, RectFollowsAnchorsPivotAndOffsetsOnAScaledCanvas) {
  const RectCase& c = GetParam();
  Screen::SetResolution(960, 540);
  // An assertion and not an expectation, because the pixel values below multiply by 0.5 and would
  // mean nothing at another scale.
  ASSERT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
  auto* rt = world.Add<RectTransform>(c.name, canvas->transform());
  rt->anchorMin = c.anchorMin;
  rt->anchorMax = c.anchorMax;
  rt->pivot = c.pivot;
  rt->anchoredPosition = c.anchoredPosition;
  rt->sizeDelta = c.sizeDelta;
  // An offset moves one corner of the rect that the anchors, pivot and size already describe, so
  // it must be applied after them.
  if (!std::isnan(c.offsetMin.x)) rt->SetOffsetMin(c.offsetMin);
  if (!std::isnan(c.offsetMax.x)) rt->SetOffsetMax(c.offsetMax);

  // The rect is read before any step has run, so it is worked out from the current fields on
  // request. Only the Transform has to wait for the layout pass.
  EXPECT_EQ(rt->canvasRect(), c.expected);
  if (!std::isnan(c.offsetMin.x)) {
    EXPECT_EQ(rt->offsetMin(), c.offsetMin);
  }
  if (!std::isnan(c.offsetMax.x)) {
    EXPECT_EQ(rt->offsetMax(), c.offsetMax);
  }
  // The Transform carries the pivot in screen pixels once the layout pass has run.
  world.Step();
  // For the Centred row the pivot is at (960 + 100, 540 + 50) = (1060, 590) canvas units, which is
  // (530, 295) in pixels.
  const Vec2 pivotPx = (c.expected.min() + rt->pivot * c.expected.size()) * 0.5f;
  EXPECT_TRUE(math::Near(rt->transform()->position(), Vec3(pivotPx, 0)))
      << rt->transform()->position().x << ", " << rt->transform()->position().y;
  const auto centre = ScreenCenter(*rt);
  ASSERT_TRUE(centre.has_value());
  EXPECT_EQ(*centre, c.expected.center() * 0.5f);
}

// Centred: the anchor (960, 540) plus (100, 50), less half the size, gives (960, 540).
// TopRightCorner: 1920 - 10 - 100 = 1810 and 1080 - 10 - 50 = 1020. StretchedWithOffsets: 1920 -
// 10 - 30 = 1880 wide. BottomBarStretchedAcross: a sizeDelta of -100 leaves 1820, centred, so x is
// 50. OffsetsKeepTheOtherCorner: the upper right corner stays at (1060, 640) while the lower left
// moves to (910, 490), giving 150 x 150.
INSTANTIATE_TEST_SUITE_P(Rects, RectCaseTest,
                         ::testing::Values(RectCase{"Centred",
                                                    {.5f, .5f},
                                                    {.5f, .5f},
                                                    {.5f, .5f},
                                                    {100, 50},
                                                    {200, 100},
                                                    {kNo, kNo},
                                                    {kNo, kNo},
                                                    {960, 540, 200, 100}},
                                           RectCase{"TopRightCorner",
                                                    {1, 1},
                                                    {1, 1},
                                                    {1, 1},
                                                    {-10, -10},
                                                    {100, 50},
                                                    {kNo, kNo},
                                                    {kNo, kNo},
                                                    {1810, 1020, 100, 50}},
                                           RectCase{"StretchedWithOffsets",
                                                    {0, 0},
                                                    {1, 1},
                                                    {.5f, .5f},
                                                    {0, 0},
                                                    {0, 0},
                                                    {10, 20},
                                                    {-30, -40},
                                                    {10, 20, 1880, 1020}},
                                           RectCase{"BottomBarStretchedAcross",
                                                    {0, 0},
                                                    {1, 0},
                                                    {.5f, 0},
                                                    {0, 30},
                                                    {-100, 80},
                                                    {kNo, kNo},
                                                    {kNo, kNo},
                                                    {50, 30, 1820, 80}},
                                           RectCase{"OffsetsKeepTheOtherCorner",
                                                    {.5f, .5f},
                                                    {.5f, .5f},
                                                    {0, 0},
                                                    {0, 0},
                                                    {100, 100},
                                                    {-50, -50},
                                                    {kNo, kNo},
                                                    {910, 490, 150, 150}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, ScaleFactorBlendsWidthAndHeightInLogSpace) {
  struct Case {
    int w, h;
    float match;
    float scale;
  };
  // The references are 1920 wide and 1080 high. At 3840 x 1080 the ratios are 2 and 1, and an even
  // blend in log space gives the square root of 2, about 1.41, where a linear blend would give
  // 1.5. At 3840 x 2160 both ratios are 2, so the match value has no effect.
  for (const Case c : {Case{1920, 1080, 0, 1}, Case{3840, 2160, 0.3f, 2}, Case{3840, 1080, 0, 2},
                       Case{3840, 1080, 1, 1}, Case{3840, 1080, 0.5f, std::sqrt(2.f)},
                       Case{1080, 2400, 1, 2400.f / 1080.f}}) {
    Screen::SetResolution(c.w, c.h);
    canvas->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5) << c.w << "x" << c.h << " match " << c.match;
    // Canvas width times scale must give the screen width back, whichever side the scale was
    // matched to.
    EXPECT_NEAR(canvas->rootRect().width * canvas->scaleFactor(), static_cast<float>(c.w), 1e-2);
  }
  // In this mode the screen size plays no part. The screen still has the 1080 x 2400 of the last
  // case, yet the scale is exactly the constant.
  canvas->uiScaleMode = ScaleMode::ConstantPixelSize;
  canvas->constantScaleFactor = 1.5f;
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.5f);
}

TEST_F(UiTest, NestedRectsAndOffsetsFromContentResolveAgainstTheirParents) {
  const char* scene = R"({"objects": [{"id": "c", "name": "C", "components": [{"type": "Canvas"}],
    "children": [{"id": "p", "name": "Panel", "components": [{"type": "RectTransform", "fields": {
        "anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [100, 100], "offsetMax": [-100, -100]}}],
      "children": [{"id": "k", "name": "Corner", "components": [{"type": "RectTransform",
        "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                   "anchoredPosition": [5, 5], "sizeDelta": [10, 10]}}]}]}]}]})";
  auto loaded = Content::LoadSceneText(scene, "rects.scene.json", *SceneManager::GetActiveScene());
  ASSERT_TRUE(loaded) << loaded.error().message;
  auto* panel = GameObject::Find("C/Panel")->GetComponent<RectTransform>();
  auto* corner = GameObject::Find("C/Panel/Corner")->GetComponent<RectTransform>();
  // The panel spans its parent less 100 on each side: 1920 - 200 = 1720 and 1080 - 200 = 880. The
  // corner object counts from the panel's lower left, so 100 + 5 = 105.
  EXPECT_EQ(panel->canvasRect(), (Rect{100, 100, 1720, 880}));
  EXPECT_EQ(corner->canvasRect(), (Rect{105, 105, 10, 10}));
  // Here rect() is relative to the object's own pivot. With the pivot in the middle it starts at
  // minus half the size, (-860, -440).
  EXPECT_EQ(panel->rect(), (Rect{-860, -440, 1720, 880}));
  world.Step();
  // For stretched anchors sizeDelta is the difference from the parent: the offsets 100 and -100
  // give -100 - 100 = -200. Reading the offset back still returns the value from the content.
  EXPECT_EQ(panel->sizeDelta, Vec2(-200, -200)) << "offsets fold into the size";
  EXPECT_EQ(panel->offsetMax(), Vec2(-100, -100));
}

TEST_F(UiTest, MovingTheTransformMovesTheAnchoredPosition) {
  auto* rt = world.Add<RectTransform>("Badge", canvas->transform());
  rt->anchoredPosition = {10, 20};
  // The first step brings the Transform in line with the anchored position. The move that follows
  // can then be told apart as a difference from it.
  world.Step();
  Transform* t = rt->transform();
  t->SetLocalPosition(t->localPosition() + Vec3(30, -5, 0));  // what a move tween does
  world.Step();
  // The move of (30, -5) is added to the anchored position: 10 + 30 = 40 and 20 - 5 = 15. If the
  // layout simply wrote its own value, the tween would be undone each frame.
  EXPECT_EQ(rt->anchoredPosition, Vec2(40, 15));
  // With no new move, a further step must leave the position alone and not add the same difference
  // again.
  world.Step();
  EXPECT_EQ(rt->anchoredPosition, Vec2(40, 15)) << "counted once";
}

class VerticalListTest : public UiTest {
 protected:
  void SetUp() override {
    // The base has to run first, as it sets up the canvas that the list is placed under.
    UiTest::SetUp();
    GameObject* go = world.Create("List", canvas->transform());
    Place(go, {960, 540}, {400, 600});  // x 760..1160, y 240..840
    list = go->AddComponent<VerticalLayoutGroup>();
    // The order is left, right, top, bottom, as the expected rects below show.
    list->padding = {10, 20, 30, 40};
    list->spacing = 5;
  }
  // Adds a row 100 wide as the list's last child. The list arranges it at the next step, so its
  // rect is to be read after that.
  RectTransform* AddRow(const std::string& name, float height) {
    auto* rt = world.Add<RectTransform>(name, list->transform());
    rt->sizeDelta = {100, height};
    return rt;
  }
  VerticalLayoutGroup* list = nullptr;
};

TEST_F(VerticalListTest, RowsCreatedAtRunTimeStackDownInCreationOrder) {
  // The list is laid out once while empty, so the rows added next must cause a new layout by
  // themselves.
  world.Step();
  std::vector<RectTransform*> rows;
  for (int i = 0; i < 3; ++i) rows.push_back(AddRow("Row" + std::to_string(i), 50));
  world.Step();
  // Top padding 30 below y 840; rows 50 high, 5 apart; upper-left aligned after left padding 10.
  EXPECT_EQ(rows[0]->canvasRect(), (Rect{770, 760, 100, 50}));
  EXPECT_EQ(rows[1]->canvasRect(), (Rect{770, 705, 100, 50}));
  EXPECT_EQ(rows[2]->canvasRect(), (Rect{770, 650, 100, 50}));
  // The world positions must follow the rects too. The y axis points up, so earlier rows have the
  // larger y.
  EXPECT_GT(rows[0]->transform()->position().y, rows[1]->transform()->position().y);
  EXPECT_GT(rows[1]->transform()->position().y, rows[2]->transform()->position().y);

  rows[1]->gameObject()->SetActive(false);  // inactive rows take no room
  rows[2]->transform()->SetAsFirstSibling();
  world.Step();
  // The moved row takes the top place, and the first row follows directly at 760 - 55 = 705. The
  // hidden row leaves neither its height nor its spacing behind.
  EXPECT_EQ(rows[2]->canvasRect().y, 760.f);
  EXPECT_EQ(rows[0]->canvasRect().y, 705.f);
}

TEST_F(VerticalListTest, ControlledSizesFillTheWidthAndShareSpareHeight) {
  list->childControlWidth = true;
  list->childControlHeight = true;
  list->childForceExpandHeight = true;
  RectTransform* a = AddRow("A", 100);
  RectTransform* b = AddRow("B", 200);
  // The element's 300 replaces the 200 from AddRow. Once the list controls heights, sizeDelta no
  // longer says what a row wants, so A wants 0 despite its 100.
  b->gameObject()->AddComponent<LayoutElement>()->preferredHeight = 300;
  world.Step();
  // Inner height 600 - 70 = 530; rows want 0 (no element) + 300 + 5: 225 spare, 112.5 each.
  EXPECT_EQ(a->canvasRect(), (Rect{770, 840 - 30 - 112.5f, 370, 112.5f}));
  // The width is 400 - 10 - 20 = 370. B gets 300 + 112.5 = 412.5 and rests on the bottom padding
  // at 280. Its top at 692.5 plus the spacing of 5 meets A's lower edge at 697.5.
  EXPECT_EQ(b->canvasRect(), (Rect{770, 240 + 40, 370, 412.5f}));
  // The pass writes sizes into the rows, so it must not take them as new wishes, or the rows would
  // grow with each step.
  world.Step();
  EXPECT_EQ(b->canvasRect().height, 412.5f) << "a second pass changes nothing";
}

TEST_F(VerticalListTest, ChildAlignmentPlacesAShortRunAndNarrowRows) {
  list->childAlignment = TextAnchor::LowerRight;
  RectTransform* a = AddRow("A", 50);
  world.Step();
  // Bottom padding 40 above y 240; right padding 20 left of x 1160.
  EXPECT_EQ(a->canvasRect(), (Rect{1040, 280, 100, 50}));
  list->childAlignment = TextAnchor::MiddleCenter;
  world.Step();
  // The inner area runs from 770 to 1140 across and from 280 to 810 up, so its centre is (955,
  // 545). Less half of 100 x 50 this gives (905, 520).
  EXPECT_EQ(a->canvasRect(), (Rect{955 - 50, 240 + 40 + 240, 100, 50}));
}

TEST_F(UiTest, HorizontalLayoutAndContentSizeFitterGrowWithTheirRows) {
  GameObject* go = world.Create("Bar", canvas->transform());
  RectTransform* bar = Place(go, {100, 100}, {10, 10});
  // With the pivot in the lower left corner, (100, 100) stays that corner and the bar grows to the
  // right and upwards. With a centred pivot its edges would move as the fitter resizes it.
  bar->pivot = {0, 0};
  auto* row = go->AddComponent<HorizontalLayoutGroup>();
  row->spacing = 10;
  auto* fitter = go->AddComponent<ContentSizeFitter>();
  fitter->horizontalFit = FitMode::PreferredSize;
  fitter->verticalFit = FitMode::PreferredSize;
  std::vector<RectTransform*> items;
  for (int i = 0; i < 3; ++i) {
    auto* rt = world.Add<RectTransform>("I" + std::to_string(i), go->transform());
    rt->sizeDelta = {40.f + 10.f * i, 30};
    items.push_back(rt);
  }
  world.Step();
  // The width is the three items plus two gaps of 10, making 170, and the height is that of the
  // tallest item. The 10 x 10 given at first is overwritten by the fitter.
  EXPECT_EQ(bar->canvasRect(), (Rect{100, 100, 40 + 50 + 60 + 20, 30}));
  EXPECT_EQ(items[0]->canvasRect(), (Rect{100, 100, 40, 30}));
  // Each item starts where the last one ended plus the spacing: 100 + 40 + 10 = 150, then 150 + 50
  // + 10 = 210.
  EXPECT_EQ(items[1]->canvasRect(), (Rect{150, 100, 50, 30}));
  EXPECT_EQ(items[2]->canvasRect(), (Rect{210, 100, 60, 30}));
}

TEST_F(UiTest, AspectRatioFitterModes) {
  GameObject* frame = world.Create("Frame", canvas->transform());
  Place(frame, {960, 540}, {800, 400});  // ratio 2
  auto* rt = world.Add<RectTransform>("Photo", frame->transform());
  auto* fit = rt->gameObject()->AddComponent<AspectRatioFitter>();
  struct Case {
    AspectMode mode;
    float ratio;
    Vec2 size;
  };
  // The ratio is width over height. Width 100 at ratio 4 gives height 25, and height 25 at 0.5
  // gives width 12.5. Fitting ratio 1 into 800 x 400 is limited by the height, ratio 4 by the
  // width (800 / 4 = 200). Enveloping at ratio 1 takes the longer side, so 800 x 800 sticks out of
  // the frame.
  for (const Case c :
       {Case{AspectMode::WidthControlsHeight, 4, {100, 25}},
        Case{AspectMode::HeightControlsWidth, 0.5f, {12.5f, 25}},
        Case{AspectMode::FitInParent, 1, {400, 400}}, Case{AspectMode::FitInParent, 4, {800, 200}},
        Case{AspectMode::EnvelopeParent, 1, {800, 800}}}) {
    // Size and anchors are set afresh for each case, because the same object is reused and the
    // fitter may have changed them in the case before.
    rt->sizeDelta = {100, 100};
    if (c.mode == AspectMode::HeightControlsWidth) rt->sizeDelta = {100, 25};
    rt->anchorMin = rt->anchorMax = Vec2(0.5f);
    fit->aspectMode = c.mode;
    fit->aspectRatio = c.ratio;
    world.Step();
    EXPECT_EQ(rt->canvasRect().size(), c.size) << static_cast<int>(c.mode) << " " << c.ratio;
    EXPECT_EQ(rt->canvasRect().center(), Vec2(960, 540));
  }
}

TEST_F(UiTest, SafeAreaFitsTheScreenInsetsOfTheDevice) {
  GameObject* go = world.Create("Safe", canvas->transform());
  auto* rt = go->AddComponent<RectTransform>();
  go->AddComponent<SafeArea>();
  ASSERT_TRUE(Screen::ApplyProfile("phone"));
  world.Step();
  const ScreenRect safe = Screen::safeArea();
  // Without an inset the safe area would be the full screen, and a component that did nothing
  // could pass the checks below.
  ASSERT_LT(safe.width, static_cast<float>(Screen::width())) << "the phone has a notch";
  const float s = canvas->scaleFactor();
  const Rect r = rt->canvasRect();
  // The safe area is in screen pixels and the rect in canvas units, so each value is scaled before
  // comparing. The tolerance absorbs the rounding of that conversion.
  EXPECT_NEAR(r.x * s, safe.x, 1e-2);
  EXPECT_NEAR(r.y * s, safe.y, 1e-2);
  EXPECT_NEAR(r.width * s, safe.width, 1e-2);
  EXPECT_NEAR(r.height * s, safe.height, 1e-2);
}

}  // namespace
}  // namespace engine::ui::testing

namespace engine::ui::testing {
namespace {

// One grid setup and where its cells must land. Three cells are enough to tell the fill direction
// and the wrapping, and the preferred size includes the padding.
struct GridCase {
  const char* name;
  GridLayoutGroup::Constraint constraint;
  int count;
  Axis startAxis;
  TextAnchor alignment;
  int children;
  // Top-left corners of the first, second and last child, from the grid's top-left (y down).
  Vec2 first, second, last;
  Vec2 preferred;
};

// GoogleTest finds this overload by its name and prints the case name on a failure instead of the
// raw bytes of the struct.
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class GridCaseTest : public UiTest, public ::testing::WithParamInterface<GridCase> {};

// A 600x400 grid at (100, 100), padding 10 left / 20 top / 30 right / 40 bottom, 100x50 cells
// 10 apart across and 5 apart down: inner 560 wide (5 cells fit), 340 high (6 rows fit).
TEST_P(GridCaseTest, PlacesCellsInOrder) {
  const GridCase& c = GetParam();
  GameObject* go = world.Create("Grid", canvas->transform());
  RectTransform* rt = Place(go, {400, 300}, {600, 400});
  auto* grid = go->AddComponent<GridLayoutGroup>();
  // Given as left, right, top, bottom, which is a different order from the comment above the test.
  grid->padding = {10, 30, 20, 40};
  grid->cellSize = {100, 50};
  grid->cellSpacing = {10, 5};
  grid->constraint = c.constraint;
  grid->constraintCount = c.count;
  grid->startAxis = c.startAxis;
  grid->childAlignment = c.alignment;
  std::vector<RectTransform*> cells;
  for (int i = 0; i < c.children; ++i) {
    auto* cell = world.Add<RectTransform>("C" + std::to_string(i), go->transform());
    cell->sizeDelta = {7, 7};  // the grid's cell size wins
    cells.push_back(cell);
  }
  // A hidden child at the end must take no cell. If it were counted, the preferred size of some
  // cases would change.
  world.Add<RectTransform>("Inactive", go->transform())->gameObject()->SetActive(false);
  world.Step();
  const Rect self = rt->canvasRect();
  // Turns a cell's rect, with y up from the canvas corner, into an offset down and right from the
  // grid's top left, the form the table uses. It also checks the cell size on the way.
  auto corner = [&](const RectTransform* cell) {
    const Rect r = cell->canvasRect();
    EXPECT_EQ(r.size(), Vec2(100, 50));
    return Vec2(r.x - self.x, self.max().y - r.max().y);
  };
  EXPECT_EQ(corner(cells[0]), c.first);
  EXPECT_EQ(corner(cells[1]), c.second);
  EXPECT_EQ(corner(cells.back()), c.last);
  // The preferred size comes from the cells and padding, not from the 600 x 400 rect. That rect is
  // passed in because the flexible case needs a width to wrap at.
  EXPECT_EQ(grid->PreferredSize(self), c.preferred);
}

using C = GridLayoutGroup::Constraint;
// Steps between cells are 110 across and 55 down. TwoRowsRowByRow: 4 x 100 + 3 x 10 + 40 = 470
// wide and 2 x 50 + 5 + 60 = 165 high. Filled by columns, the seventh child starts column 4 at 10
// + 330 = 340. FlexibleWraps: five columns need 540 of the 560, and six would need 650.
// CentredBlock: the spare room is halved, (560 - 210) / 2 = 175 and (340 - 105) / 2 = 117.5.
INSTANTIATE_TEST_SUITE_P(
    Grids, GridCaseTest,
    ::testing::Values(
        // Two rows filled row by row: 7 children make 4 columns, the last in row 2 column 3.
        GridCase{"TwoRowsRowByRow",
                 C::FixedRowCount,
                 2,
                 Axis::Horizontal,
                 TextAnchor::UpperLeft,
                 7,
                 {10, 20},
                 {120, 20},
                 {230, 75},
                 {470, 165}},
        // The same filled column by column: the second child goes below the first.
        GridCase{"TwoRowsColumnByColumn",
                 C::FixedRowCount,
                 2,
                 Axis::Vertical,
                 TextAnchor::UpperLeft,
                 7,
                 {10, 20},
                 {10, 75},
                 {340, 20},
                 {470, 165}},
        GridCase{"ThreeColumns",
                 C::FixedColumnCount,
                 3,
                 Axis::Horizontal,
                 TextAnchor::UpperLeft,
                 7,
                 {10, 20},
                 {120, 20},
                 {10, 130},
                 {10 + 320 + 30, 20 + 160 + 40}},
        // Flexible: as many columns as the inner width holds (5), then the next row.
        GridCase{"FlexibleWraps",
                 C::Flexible,
                 0,
                 Axis::Horizontal,
                 TextAnchor::UpperLeft,
                 6,
                 {10, 20},
                 {120, 20},
                 {10, 75},
                 {10 + 540 + 30, 20 + 105 + 40}},
        // A grid smaller than its rect sits by the alignment: 2x2 (210x105) centred in 560x340.
        GridCase{"CentredBlock",
                 C::FixedColumnCount,
                 2,
                 Axis::Horizontal,
                 TextAnchor::MiddleCenter,
                 4,
                 {10 + 175, 20 + 117.5f},
                 {10 + 285, 20 + 117.5f},
                 {10 + 285, 20 + 172.5f},
                 {10 + 210 + 30, 20 + 105 + 40}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::ui::testing
