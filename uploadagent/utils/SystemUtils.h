#pragma once
// Operating-system services that are not file operations.
#include <sys/types.h>

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace SystemUtils {

bool GetEnvironmentVariable(const std::string& name, std::string& value);
bool SetEnvironmentVariable(const std::string& name, const std::string& value);
bool OpenURL(const std::string& url);
// Starts the program at path with the pairs added to the environment; never through a shell.
bool LaunchApplication(const std::string& path, const std::vector<std::pair<std::string, std::string>>& environment,
                       pid_t* launched = nullptr);

// Linux has no restart request to a login window: reports "not supported" (false).
bool RestartComputer();
bool AddLoginItem(const std::string& path, const std::string& parameters, bool allUsers);
bool RemoveLoginItem(const std::string& path, bool allUsers);

bool RebootMarkerPath(const std::string& name, std::string& path);
bool CreateRebootMarker(const std::string& name);
bool IsRestartDone(const std::string& name);
bool CreateRebootMarkerForApplication();
bool IsRestartDoneForApplication();

std::string GetOSVersionString();
// major.minor.bug-fix from the kernel's release text ("6.1.0-18-amd64" gives 6.1.0).
bool OSVersionFromRelease(const std::string& release, std::string& version);
uint32_t DecimalFromCoded(uint32_t value, uint32_t base);
std::string GetPlatformString();
bool GetPlatformName(std::string& name);

// Processes by creator signature have no meaning on Linux: "not supported" (false).
bool FindProcessBySignature(uint32_t signature, uint32_t type, pid_t* process);
bool FindProcessByBundleLocation(const std::string& executable, pid_t& process);
bool IsCurrentProcessHidden();
bool IsFrontProcess(pid_t* front);
int32_t HideCurrentProcess();
int32_t ShowCurrentProcess(bool bringToFront);
void RunEventLoopFor(unsigned seconds);

namespace detail {
template <class T>
bool argumentText(const T& value, std::string& out) {
    if constexpr (std::is_convertible_v<const T&, std::string>) {
        out = std::string(value);
        return true;
    } else {
        std::ostringstream os;
        os.imbue(std::locale::classic());
        os << value;
        std::istringstream is(os.str());
        is.imbue(std::locale::classic());
        std::string word;
        if (!(is >> word)) return false;
        std::string rest;
        if (is >> rest) return false;
        out = word;
        return true;
    }
}
}  // namespace detail

// Fills "%0" to "%9"; "%%" is one '%'. A number above 9 is a programming error (throws
// std::logic_error). A numeric argument that does not convert stops the scan with false.
template <class A0 = std::string, class A1 = std::string, class A2 = std::string, class A3 = std::string,
          class A4 = std::string, class A5 = std::string, class A6 = std::string, class A7 = std::string,
          class A8 = std::string, class A9 = std::string>
bool FormatString(std::string& output, const std::string& format, const A0& a0 = A0(), const A1& a1 = A1(),
                  const A2& a2 = A2(), const A3& a3 = A3(), const A4& a4 = A4(), const A5& a5 = A5(),
                  const A6& a6 = A6(), const A7& a7 = A7(), const A8& a8 = A8(), const A9& a9 = A9()) {
    output.clear();
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            output += c;
            continue;
        }
        if (i + 1 == format.size()) {
            output += '%';
            continue;
        }
        char next = format[i + 1];
        if (next == '%') {
            output += '%';
            ++i;
            continue;
        }
        if (next < '0' || next > '9') {
            output += '%';
            output += next;
            ++i;
            continue;
        }
        size_t j = i + 1;
        unsigned number = 0;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
            number = number * 10 + unsigned(format[j] - '0');
            if (number > 9) throw std::logic_error("FormatString: placeholder above 9");
            ++j;
        }
        std::string text;
        bool ok = false;
        switch (number) {
        case 0: ok = detail::argumentText(a0, text); break;
        case 1: ok = detail::argumentText(a1, text); break;
        case 2: ok = detail::argumentText(a2, text); break;
        case 3: ok = detail::argumentText(a3, text); break;
        case 4: ok = detail::argumentText(a4, text); break;
        case 5: ok = detail::argumentText(a5, text); break;
        case 6: ok = detail::argumentText(a6, text); break;
        case 7: ok = detail::argumentText(a7, text); break;
        case 8: ok = detail::argumentText(a8, text); break;
        default: ok = detail::argumentText(a9, text); break;
        }
        if (!ok) return false;
        output += text;
        i = j - 1;
    }
    return true;
}

}  // namespace SystemUtils
