#pragma once
// Test-only: hands texts to the real peers (python3's json module, md5sum) and returns their answer.
#include <string>
#include <vector>

#include "installer/foundation/ExecUtils.h"

namespace testpeers {

inline std::string run(const std::vector<std::string>& argv, const std::string& input, int* exitCode = nullptr) {
    std::vector<unsigned char> output;
    bool ioError = false;
    int code = ExecUtils::RunExecutable(argv, input.data(), input.size(), &output, ioError, false);
    if (exitCode) *exitCode = code;
    return std::string(output.begin(), output.end());
}

// The JSON text as python3 reads it, written back compactly with the characters unescaped where
// JSON allows. The page evaluates our texts as script, where \' stands for an apostrophe; JSON has
// no such escape, so it is turned into the plain character first.
inline std::string pythonReadBack(const std::string& json, int* exitCode = nullptr) {
    static const char* kScript =
        "import json, re, sys\n"
        "text = sys.stdin.read()\n"
        "text = re.sub(r\"(?<!\\\\)((?:\\\\\\\\)*)\\\\'\", r\"\\1'\", text)\n"
        "sys.stdout.write(json.dumps(json.loads(text), ensure_ascii=False, separators=(',', ':')))\n";
    return run({"/usr/bin/python3", "-c", kScript}, json, exitCode);
}

// The lower-case hex digest md5sum gives for the bytes.
inline std::string md5sum(const std::string& bytes) {
    std::string out = run({"/usr/bin/md5sum"}, bytes);
    return out.substr(0, out.find(' '));
}

}  // namespace testpeers
