#pragma once
// Constant tables behind QzCore::UnicodeUtils; the data is generated (tools/unicode/make_tables.py).

namespace QzCore::UnicodeTables {

struct Range {
    char16_t first;
    char16_t last;
    const unsigned char* attributes;  // null: every unit of the range is 0xC0
};

struct Rule {
    char16_t unit;
    short delta;
};

constexpr int kRangeCount = 10;
constexpr int kDashCount = 17;

extern const Range _ranges[kRangeCount];
extern const short _stdRules[16];
extern const Rule _toUpperRules[];
extern const int _toUpperRulesCount;
extern const Rule _toLowerRules[];
extern const int _toLowerRulesCount;
extern const char16_t _dashes[kDashCount];

} // namespace QzCore::UnicodeTables
