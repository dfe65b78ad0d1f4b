#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace morsk {
class XMLTag;
}
struct TSMSetting;

// The display settings that a configuration file's "global_options" elements give, in the order the file
// gives them. Reading the file only gathers them; a settings record takes them (TSMRegistry::TakeFileOptions).
class TSMFileOptions {
public:
    struct Given {
        const TSMSetting* Setting;
        std::variant<bool, int, std::string, std::array<std::uint8_t, 32>> Value;
        int Colour; // which of the gradient's colours, for GradientColors
    };

    // Reads a "global_options" element (another tag adds nothing). A number attribute that is missing or
    // malformed raises smxml::XBadNumber; what was read before it stays gathered.
    void Read(const morsk::XMLTag& tag);
    const std::vector<Given>& Values() const { return given_; }
    // Whether a "global_options" element was read at all.
    bool Found() const { return found_; }

private:
    std::vector<Given> given_;
    bool found_ = false;
};
