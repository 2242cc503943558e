#pragma once
// A reference-counted immutable string of UTF-16 units, standing in for the platform's string objects.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::cf {

class String {
public:
    explicit String(std::u16string units) : mUnits(std::move(units)) {}
    const std::u16string& units() const { return mUnits; }
    size_t length() const { return mUnits.size(); }

    // No value when the bytes are not well-formed UTF-8.
    static std::optional<std::u16string> decodeUTF8(std::string_view bytes);
    // No value when the units hold an unpaired surrogate (nothing can be converted losslessly).
    std::optional<std::string> toUTF8() const;
    // Three-way comparison of the units; with foldCase, simple case folding is applied first.
    int compare(const String& other, bool foldCase) const;

private:
    std::u16string mUnits;
};

using StringRef = std::shared_ptr<const String>;

}  // namespace platform::cf
