#pragma once
// Geometric values of the script core: a point and a rectangle in double precision, with the
// y axis growing downwards.

namespace QzCore {

class Point {
public:
    double x = 0;
    double y = 0;

    Point() = default;
    Point(double px, double py) : x(px), y(py) {}

    // 1 when other lies right of and below this point in both coordinates, 0 when equal,
    // -1 otherwise (NaN included).
    int cmp(const Point& other) const;
};

class Rect {
public:
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    Rect() = default;
    Rect(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}
    Rect(const Point& leftTop, const Point& rightBottom)
        : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}
    Rect(const Rect&) = default;
    Rect& operator=(const Rect&) = default;

    bool operator==(const Rect& other) const;

    // Inverted rectangles (left > right or top > bottom) are empty; a line is not.
    bool isInverted() const { return left > right || top > bottom; }

    void moveTo(double x, double y);
    void moveBy(double dx, double dy);
    void inset(double dx, double dy);
    bool isInside(double x, double y) const;
    bool isInside(const Rect& other) const;
    bool intersect(const Rect& a, const Rect& b);
    bool combine(const Rect& a, const Rect& b);

    // 0 for equal rectangles, 1 when other lies right of and below this one in all four
    // coordinates, -1 otherwise (NaN included), like Point::cmp.
    int cmp(const Rect& other) const;
};

}  // namespace QzCore
