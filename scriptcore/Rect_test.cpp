#include "scriptcore/Rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using QzCore::Point;
using QzCore::Rect;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();

void expectRect(const Rect& r, double l, double t, double rt, double b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rt);
    EXPECT_EQ(r.bottom, b);
}
}  // namespace

TEST(Rect, ConstructsAndCompares) {
    expectRect(Rect(), 0, 0, 0, 0);
    expectRect(Rect(Point(1, 2), Point(3, 4)), 1, 2, 3, 4);
    Rect a(1, 2, 3, 4);
    Rect b;
    b = a;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == Rect(1, 2, 3, 5));
    EXPECT_FALSE(Rect(kNaN, 0, 0, 0) == Rect(kNaN, 0, 0, 0));
}

TEST(Rect, MovesAndInsets) {
    Rect r(0, 0, 5, 5);
    r.moveTo(10, 20);
    expectRect(r, 10, 20, 15, 25);
    r.moveBy(-10, 1);
    expectRect(r, 0, 21, 5, 26);
    Rect g(0, 0, 5, 5);
    g.inset(-1, -1);
    expectRect(g, -1, -1, 6, 6);
    g.inset(2, 3);
    expectRect(g, 1, 2, 4, 3);
}

TEST(Rect, InsideCountsTheBorderAndNeverNaN) {
    Rect r(0, 0, 5, 5);
    struct Case { double x, y; bool inside; } cases[] = {
        {5, 5, true}, {0, 0, true}, {2.5, 1, true}, {5.01, 1, false}, {-1, 1, false},
        {1, 6, false}, {kNaN, 1, false}, {1, kNaN, false},
    };
    for (const auto& c : cases) EXPECT_EQ(r.isInside(c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_TRUE(r.isInside(Rect(1, 1, 5, 5)));
    EXPECT_FALSE(r.isInside(Rect(1, 1, 6, 5)));
}

TEST(Rect, IntersectAndCombine) {
    Rect r;
    EXPECT_FALSE(r.intersect(Rect(0, 0, 5, 5), Rect(10, 10, 20, 20)));
    expectRect(r, 10, 10, 5, 5);
    EXPECT_TRUE(r.isInverted());
    EXPECT_TRUE(r.intersect(Rect(0, 0, 5, 5), Rect(5, 5, 9, 9)));
    expectRect(r, 5, 5, 5, 5);
    EXPECT_FALSE(r.isInverted());

    EXPECT_TRUE(r.combine(Rect(0, 0, 5, 5), Rect(3, 3, 9, 9)));
    expectRect(r, 0, 0, 9, 9);
    EXPECT_FALSE(r.combine(Rect(5, 0, 0, 5), Rect(3, 3, 9, 9)));
    expectRect(r, 5, 0, 0, 5);
    EXPECT_FALSE(r.combine(Rect(0, 0, 1, 1), Rect(3, 9, 9, 3)));
    expectRect(r, 3, 9, 9, 3);
}

TEST(Point, ThreeWayCompare) {
    struct Case { Point p, o; int result; } cases[] = {
        {{0, 0}, {1, 1}, 1}, {{0, 0}, {1, 0}, -1}, {{0, 0}, {0, 0}, 0}, {{1, 1}, {0, 0}, -1},
        {{0, 0}, {0, 1}, -1}, {{kNaN, 0}, {kNaN, 0}, -1}, {{0, 0}, {1, kNaN}, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.p.cmp(c.o), c.result) << c.p.x << "," << c.p.y << " vs " << c.o.x << "," << c.o.y;
    }
}

TEST(Rect, ThreeWayCompareFollowsPoints) {
    Rect r(0, 0, 5, 5);
    EXPECT_EQ(r.cmp(Rect(0, 0, 5, 5)), 0);
    EXPECT_EQ(r.cmp(Rect(1, 1, 6, 6)), 1);
    EXPECT_EQ(Rect(1, 1, 6, 6).cmp(r), -1);
    EXPECT_EQ(r.cmp(Rect(1, 0, 6, 6)), -1);
    EXPECT_EQ(Rect(kNaN, 0, 1, 1).cmp(Rect(kNaN, 0, 1, 1)), -1);
}
