#include "scriptcore/Rect.h"

#include <algorithm>

namespace QzCore {

int Point::cmp(const Point& o) const {
    if (o.x > x) return o.y > y ? 1 : -1;
    if (x == o.x && y == o.y) return 0;
    return -1;
}

bool Rect::operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
}

void Rect::moveTo(double x, double y) {
    right = right - left + x;
    bottom = bottom - top + y;
    left = x;
    top = y;
}

void Rect::moveBy(double dx, double dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

void Rect::inset(double dx, double dy) {
    left += dx;
    top += dy;
    right -= dx;
    bottom -= dy;
}

bool Rect::isInside(double x, double y) const {
    return left <= x && x <= right && top <= y && y <= bottom;
}

bool Rect::isInside(const Rect& o) const {
    return isInside(o.left, o.top) && isInside(o.right, o.bottom);
}

bool Rect::intersect(const Rect& a, const Rect& b) {
    left = std::max(a.left, b.left);
    top = std::max(a.top, b.top);
    right = std::min(a.right, b.right);
    bottom = std::min(a.bottom, b.bottom);
    return !isInverted();
}

bool Rect::combine(const Rect& a, const Rect& b) {
    if (a.isInverted()) {
        *this = a;
        return false;
    }
    if (b.isInverted()) {
        *this = b;
        return false;
    }
    Rect u(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
           std::max(a.bottom, b.bottom));
    *this = u;
    return true;
}

int Rect::cmp(const Rect& o) const {
    if (*this == o) return 0;
    if (o.left > left && o.top > top && o.right > right && o.bottom > bottom) return 1;
    return -1;
}

}  // namespace QzCore
