#include "morsk/xmlparser.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// Parses arbitrary bytes into a tag tree, walks it, and writes it out again; the parser's own
// errors are expected, anything else (a crash, a hang, another exception) is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    morsk::XMLTree tree;
    try {
        morsk::XMLParser parser;
        parser.parse(&tree, input);
    } catch (const morsk::XMLException&) {
        return 0;
    }
    volatile std::size_t textBytes = 0;
    std::vector<morsk::XMLTagPtr> pending{tree.root()};
    while (!pending.empty()) {
        morsk::XMLTagPtr tag = pending.back();
        pending.pop_back();
        textBytes = textBytes + tag->text().size() + tag->attribute("file").size();
        pending.insert(pending.end(), tag->childrenBegin(), tag->childrenEnd());
    }
    morsk::xml_ofstream out;
    out.open("/dev/null");
    out << tree;
    return 0;
}
