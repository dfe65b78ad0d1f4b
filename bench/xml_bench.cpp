// Parses a configuration-shaped document of about 20 MB into the tag tree and writes it back,
// with libexpat parsing the same bytes as the baseline of the same run. Also: how parsing grows with
// nesting depth and with the number of siblings, and the show's peak memory for a configuration file of a
// million nested elements.

#include "morsk/xmlparser.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "MeasuredProcess.h"

namespace {

constexpr int pictureCount = 100000;
constexpr int picturesPerGroup = 500;

// Groups of pictures with their sounds and music, then picture folders, as the configuration file
// stores them (line ends as the parser sees them after a text-mode read).
std::string makeDocument()
{
    std::string doc = "<?xml version=\"1.0\" ?>\n<config>\n<groups>\n";
    char line[512];
    for (int group = 0; group < pictureCount / picturesPerGroup; ++group) {
        std::snprintf(line, sizeof line, "<group name=\"Holidays %d &amp; family\" on=\"%s\">\n", group,
                      group % 3 ? "true" : "false");
        doc += line;
        std::snprintf(line, sizeof line, "<pictures count=\"%d\">\n", picturesPerGroup);
        doc += line;
        for (int i = 0; i < picturesPerGroup; ++i) {
            const int n = group * picturesPerGroup + i;
            std::snprintf(line, sizeof line,
                          "<picture file=\"/home/alexandra/Pictures/Family archive/%d Summer holidays in "
                          "Brittany and Normandy/Day %02d - Mont Saint-Michel/IMG_%08d.jpg\" sound=\"%s\">\n"
                          "IMG_%08d at the beach\n</picture>\n",
                          2000 + group % 20, i % 30, n, i % 4 ? "&lt;Random&gt;" : "", n);
            doc += line;
        }
        doc += "</pictures>\n<sounds count=\"3\">\n";
        for (int i = 0; i < 3; ++i) {
            std::snprintf(line, sizeof line, "<soundfile file=\"/home/alexandra/Sounds/chime %d.wav\" />\n", i);
            doc += line;
        }
        doc += "</sounds>\n<music count=\"2\">\n";
        for (int i = 0; i < 2; ++i) {
            std::snprintf(line, sizeof line, "<musicfile file=\"/home/alexandra/Music/Theme %d.mp3\" />\n", i);
            doc += line;
        }
        doc += "</music>\n</group>\n";
    }
    doc += "</groups>\n<picfolders>\n"
           "<picfolder pics=\"/home/alexandra/Pictures\" on=\"true\" subdir_groups=\"yes\" sound=\"/home/alexandra/Sounds\" />\n"
           "</picfolders>\n</config>\n";
    return doc;
}

const std::string& document()
{
    static const std::string doc = makeDocument();
    return doc;
}

class NullHandler : public morsk::ElementHandlerBase {
public:
    std::size_t events = 0;
    void startElement(const std::string&, const morsk::AttributeList&) override { ++events; }
    void endElement(const std::string&) override { ++events; }
    void characters(const std::string&) override { ++events; }
};

void parseIntoTree(morsk::XMLTree& tree, const std::string& doc)
{
    std::istringstream input(doc);
    morsk::XMLParser parser;
    parser.parse(&tree, input);
}

std::size_t parseEventsOnly(const std::string& doc)
{
    std::istringstream input(doc);
    morsk::XMLParser parser;
    NullHandler handler;
    parser.parse(&handler, input);
    return handler.events;
}

// Counts events so that expat does comparable work to the events-only parse.
std::size_t parseWithExpat(const std::string& doc)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    std::size_t events = 0;
    XML_SetUserData(parser, &events);
    XML_SetElementHandler(
        parser, [](void* data, const XML_Char*, const XML_Char**) { ++*static_cast<std::size_t*>(data); },
        [](void* data, const XML_Char*) { ++*static_cast<std::size_t*>(data); });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char*, int) { ++*static_cast<std::size_t*>(data); });
    if (XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), XML_TRUE) != XML_STATUS_OK)
        std::fprintf(stderr, "expat: %s\n", XML_ErrorString(XML_GetErrorCode(parser)));
    XML_ParserFree(parser);
    return events;
}

double secondsOf(auto&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void setBytes(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Building the tree; releasing it is measured on its own below.
void BM_ParseIntoTree(benchmark::State& state)
{
    const std::string& doc = document();
    for (auto _ : state) {
        auto tree = std::make_unique<morsk::XMLTree>();
        parseIntoTree(*tree, doc);
        benchmark::DoNotOptimize(tree->root());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    setBytes(state, doc.size());
    state.counters["doc_MB"] = static_cast<double>(doc.size()) / 1e6;
}

void BM_ReleaseTree(benchmark::State& state)
{
    const std::string& doc = document();
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<morsk::XMLTree>();
        parseIntoTree(*tree, doc);
        state.ResumeTiming();
        tree.reset();
    }
    setBytes(state, doc.size());
}

void BM_ParseEventsOnly(benchmark::State& state)
{
    const std::string& doc = document();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseEventsOnly(doc));
    setBytes(state, doc.size());
}

void BM_ExpatBaseline(benchmark::State& state)
{
    const std::string& doc = document();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseWithExpat(doc));
    setBytes(state, doc.size());
}

// Both parsers on the same bytes in each iteration; the ratios are the figures to watch
// (goal: at least 0.5).
void BM_ParseVersusExpat(benchmark::State& state)
{
    const std::string& doc = document();
    double morskTree = 0, morskEvents = 0, expat = 0;
    for (auto _ : state) {
        morsk::XMLTree tree;
        morskTree += secondsOf([&] { parseIntoTree(tree, doc); });
        morskEvents += secondsOf([&] { benchmark::DoNotOptimize(parseEventsOnly(doc)); });
        expat += secondsOf([&] { benchmark::DoNotOptimize(parseWithExpat(doc)); });
    }
    const double megabytes = static_cast<double>(doc.size()) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["tree_MBps"] = megabytes / morskTree;
    state.counters["events_MBps"] = megabytes / morskEvents;
    state.counters["expat_MBps"] = megabytes / expat;
    state.counters["tree_vs_expat"] = expat / morskTree;
    state.counters["events_vs_expat"] = expat / morskEvents;
}

// Heap taken by the finished tree, against the size of the document (goal: at most 3).
void BM_TreeMemory(benchmark::State& state)
{
    const std::string& doc = document();
    double ratio = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        morsk::XMLTree tree;
        parseIntoTree(tree, doc);
        const std::size_t after = mallinfo2().uordblks;
        ratio = static_cast<double>(after - before) / static_cast<double>(doc.size());
    }
    state.counters["tree_bytes_per_doc_byte"] = ratio;
}

void BM_WriteTree(benchmark::State& state)
{
    const std::string& doc = document();
    morsk::XMLTree tree;
    parseIntoTree(tree, doc);
    const auto path = std::filesystem::temp_directory_path() / "morsk_xml_bench.xml";
    for (auto _ : state) {
        morsk::xml_ofstream out;
        out.open(path.c_str());
        out << tree;
        out.close();
        if (!out)
            state.SkipWithError("write failed");
    }
    const auto written = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    setBytes(state, written);
}

// The whole load path: a stored file with CR LF line ends, read in text mode into the tree.
void BM_ReadFileIntoTree(benchmark::State& state)
{
    const auto path = std::filesystem::temp_directory_path() / "morsk_xml_bench_read.xml";
    {
        morsk::XMLTree tree;
        parseIntoTree(tree, document());
        morsk::xml_ofstream out;
        out.open(path.c_str());
        out << tree;
    }
    const auto size = std::filesystem::file_size(path);
    for (auto _ : state) {
        morsk::xml_ifstream in(path.c_str());
        morsk::XMLTree tree;
        morsk::XMLParser parser;
        parser.parse(&tree, in);
        benchmark::DoNotOptimize(tree.root());
    }
    std::filesystem::remove(path);
    setBytes(state, size);
}

// count elements, each inside the one before, or side by side in one element.
std::string nestedDocument(int count)
{
    std::string doc;
    doc.reserve(static_cast<std::size_t>(count) * 7);
    for (int i = 0; i < count; ++i)
        doc += "<a>";
    for (int i = 0; i < count; ++i)
        doc += "</a>";
    return doc;
}

std::string siblingDocument(int count)
{
    std::string doc = "<config>";
    doc.reserve(static_cast<std::size_t>(count) * 4 + 20);
    for (int i = 0; i < count; ++i)
        doc += "<a/>";
    return doc + "</config>";
}

// Parsing into the tree and releasing it, for a quarter of a million and a million elements in turn within
// each round: linear growth gives a ratio of 4.
void BM_ParseGrowth(benchmark::State& state, std::string (*makeDocument)(int))
{
    const int sizes[] = {250000, 1000000};
    std::map<int, std::string> docs;
    for (int size : sizes)
        docs[size] = makeDocument(size);
    std::map<int, std::vector<double>> times;
    for (auto _ : state) {
        for (int size : sizes) {
            times[size].push_back(secondsOf([&] {
                morsk::XMLTree tree;
                parseIntoTree(tree, docs[size]);
                benchmark::DoNotOptimize(tree.root());
            }));
        }
    }
    for (int size : sizes)
        state.counters["ms_" + std::to_string(size)] = Median(times[size]) * 1000;
    state.counters["ratio_1M_to_250k"] = Median(times[1000000]) / Median(times[250000]);
}

// The show's load of a configuration file of a million nested empty elements (7 MB), in a process of its
// own, against the same load of a small file in the same run: the difference of their peaks is what the
// file costs, given here per byte of the file.
void BM_NestedConfigPeakMemory(benchmark::State& state)
{
    const auto root = std::filesystem::temp_directory_path() / ("morsk-nested-" + std::to_string(getpid()));
    const auto nested = root / "nested";
    const auto small = root / "small";
    for (const auto& folder : {nested, small})
        std::filesystem::create_directories(folder / "Slidemere");
    std::ofstream(nested / "Slidemere/Slidemere.xml", std::ios::binary) << nestedDocument(1000000);
    std::ofstream(small / "Slidemere/Slidemere.xml", std::ios::binary) << "<config><groups /></config>";
    const double fileMegabytes = static_cast<double>(std::filesystem::file_size(nested / "Slidemere/Slidemere.xml")) / (1 << 20);
    std::vector<double> nestedPeaks, smallPeaks;
    // A child's peak starts at this process's resident size: give back what earlier benchmarks freed.
    malloc_trim(0);
    for (auto _ : state) {
        for (const auto& [folder, peaks] : {std::pair{nested, &nestedPeaks}, std::pair{small, &smallPeaks}}) {
            const ProcessRun run = RunProcess({LOAD_CONFIG_PROGRAM, folder.string()});
            if (!run.succeeded)
                state.SkipWithError("load_config failed");
            peaks->push_back(run.peakMegabytes);
        }
    }
    std::filesystem::remove_all(root);
    state.counters["file_MB"] = fileMegabytes;
    state.counters["peak_MB"] = Median(nestedPeaks);
    state.counters["small_file_peak_MB"] = Median(smallPeaks);
    state.counters["peak_over_small_per_file_byte"] = (Median(nestedPeaks) - Median(smallPeaks)) / fileMegabytes;
}

BENCHMARK(BM_ParseIntoTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReleaseTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseEventsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseVersusExpat)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TreeMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileIntoTree)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseGrowth, nesting, nestedDocument)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK_CAPTURE(BM_ParseGrowth, siblings, siblingDocument)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_NestedConfigPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
