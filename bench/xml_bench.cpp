// Parses a configuration-shaped document of about 20 MB into the tag tree and writes it back,
// with libexpat parsing the same bytes as the baseline of the same run.

#include "morsk/xmlparser.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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

BENCHMARK(BM_ParseIntoTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReleaseTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseEventsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseVersusExpat)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TreeMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileIntoTree)->Unit(benchmark::kMillisecond);

} // namespace
