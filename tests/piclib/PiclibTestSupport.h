#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "morsk/xmlparser.h"
#include "platform/EventLog.h"

namespace piclibtest {

// Collects the event-log entries written while it lives.
class EventCapture : public platform::EventLogSink {
public:
    EventCapture() { platform::SetEventLogSink(this); }
    ~EventCapture() override { platform::SetEventLogSink(nullptr); }
    void write(const platform::EventLogEntry& entry) override { entries.push_back(entry); }

    std::vector<std::string> Insertions(std::uint32_t eventId) const
    {
        std::vector<std::string> found;
        for (const auto& entry : entries)
            if (entry.eventId == eventId)
                found.push_back(entry.insertion);
        return found;
    }

    std::vector<platform::EventLogEntry> entries;
};

// Makes a folder the current one while it lives.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::filesystem::path& folder) : saved_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~ScopedCurrentFolder()
    {
        std::error_code error;
        std::filesystem::current_path(saved_, error);
    }

private:
    std::filesystem::path saved_;
};

// A parsed document; root() is its outermost element.
class Document {
public:
    explicit Document(const std::string& xml)
    {
        std::istringstream input(xml);
        morsk::XMLParser parser;
        parser.parse(&tree_, input);
    }
    morsk::XMLTag& root() { return *tree_.root(); }

private:
    morsk::XMLTree tree_;
};

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the writer stores for a tag filled by fill: the file's bytes without the declaration line.
template <typename Fill>
std::string WrittenElement(const std::filesystem::path& folder, Fill fill)
{
    morsk::XMLTree tree;
    fill(*tree.root());
    const std::filesystem::path file = folder / "element.xml";
    {
        morsk::xml_ofstream out;
        out.open(file.c_str());
        out << tree;
    }
    std::string bytes = ReadBytes(file);
    return bytes.substr(bytes.find('\n') + 1);
}

inline std::string Fixture(const std::string& name)
{
    return std::string(SLIDEMERE_FIXTURES) + "/piclib/" + name;
}

} // namespace piclibtest
