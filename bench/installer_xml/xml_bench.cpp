// Loading and saving a 10 MB payload-description file with the installer's XML document, and
// with `xmllint` (parse and write out) on the same file. Compare the two real times.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "installer/foundation/ExecUtils.h"
#include "installer/foundation/XmlDocument.h"
#include "platform/testing/temp_root.h"

namespace {

struct Data {
    velmor::testing::TempDir dir;
    std::string input = dir.file("payloads.xml");
    std::string output = dir.file("saved.xml");

    Data() {
        std::ofstream out(input, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Payloads>\n";
        size_t written = 0;
        for (int i = 0; written < 10u * 1024 * 1024; ++i) {
            std::string entry = "  <Payload velmorCode=\"{" + std::to_string(100000 + i) +
                                "-A1B2}\" version=\"1." + std::to_string(i % 97) + "\">\n"
                                "    <Name>Payload number " + std::to_string(i) + " &amp; friends</Name>\n"
                                "    <Action>install</Action>\n"
                                "    <Files><File size=\"" + std::to_string(i * 31 % 100000) +
                                "\">/opt/Lumbrix/Resources/file" + std::to_string(i) + ".dat</File>"
                                "<File size=\"12\">/opt/Lumbrix/Presets/p" + std::to_string(i) + ".txt</File></Files>\n"
                                "  </Payload>\n";
            out << entry;
            written += entry.size();
        }
        out << "</Payloads>\n";
    }
};

Data& Shared() {
    static Data data;
    return data;
}

void XmlDocumentLoadAndSave(benchmark::State& state) {
    Data& data = Shared();
    for (auto _ : state) {
        std::shared_ptr<XmlDocument> document;
        if (!XmlDocument::Load(data.input, document) || !document->Save(data.output, true)) {
            state.SkipWithError("load or save failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 10 * 1024 * 1024);
}

void XmllintLoadAndSave(benchmark::State& state) {
    Data& data = Shared();
    for (auto _ : state) {
        bool ioError;
        int code = ExecUtils::RunExecutable({"/usr/bin/xmllint", "--output", data.output, data.input}, nullptr, 0,
                                            nullptr, ioError, true);
        if (code != 0) {
            state.SkipWithError("xmllint failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 10 * 1024 * 1024);
}

}  // namespace

BENCHMARK(XmlDocumentLoadAndSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(XmllintLoadAndSave)->Unit(benchmark::kMillisecond)->UseRealTime();
