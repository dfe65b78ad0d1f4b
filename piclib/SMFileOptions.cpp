#include "piclib/SMFileOptions.h"

#include <algorithm>

#include "morsk/xmlparser.h"
#include "piclib/SMLXml.h"
#include "piclib/SMSettings.h"

namespace {

namespace S = smsettings;

using TBits = std::array<std::uint8_t, 32>;

// Fills the 32 bytes of the transition set from comma-separated numbers; the last field fills every byte
// that is left. Raises smxml::XBadNumber for a missing or malformed field.
TBits ParseTransBits(const std::string& text)
{
    if (text.empty())
        throw smxml::XBadNumber();
    TBits bits{};
    std::size_t position = 0;
    for (std::size_t j = 0; j < bits.size(); ++j) {
        const std::size_t comma = text.find(',', position);
        const std::string field = text.substr(position, comma == std::string::npos ? std::string::npos : comma - position);
        const auto value = smxml::ParseDecimal(field);
        if (!value)
            throw smxml::XBadNumber();
        const auto byte = static_cast<std::uint8_t>(static_cast<std::uint64_t>(*value) & 0xFF);
        if (comma == std::string::npos) {
            std::fill(bits.begin() + static_cast<std::ptrdiff_t>(j), bits.end(), byte);
            break;
        }
        bits[j] = byte;
        position = comma + 1;
    }
    return bits;
}

} // namespace

void TSMFileOptions::Read(const morsk::XMLTag& tag)
{
    if (tag.name() != "global_options")
        return;
    found_ = true;
    smxml::ForEachChild(tag, [&](const morsk::XMLTag& element) {
        const std::string name = element.name();
        for (const TSMSetting* setting : S::XmlOrder) {
            if (name != setting->Xml.Element)
                continue;
            const char* attribute = setting->Xml.Attribute;
            switch (setting->Type) {
            case TSMSettingType::Bool:
                given_.push_back({setting, smxml::IsExactly(element, attribute, "true"), 0});
                break;
            case TSMSettingType::Int:
            case TSMSettingType::Colour:
                given_.push_back({setting, int{smxml::IntAttribute(element, attribute)}, 0});
                break;
            case TSMSettingType::Byte:
                given_.push_back({setting, int{smxml::IntAttribute(element, attribute) & 0xFF}, 0});
                break;
            case TSMSettingType::String:
                given_.push_back({setting, element.attribute(attribute), 0});
                break;
            case TSMSettingType::Colours: {
                int next = 0;
                smxml::ForEachChild(element, [&](const morsk::XMLTag& colour) {
                    if (colour.name() == S::XmlColourChild && next < S::MaxGradientColors)
                        given_.push_back({setting, int{smxml::IntAttribute(colour, attribute)}, next++});
                });
                break;
            }
            case TSMSettingType::Bits:
                given_.push_back({setting, ParseTransBits(element.attribute(attribute)), 0});
                break;
            }
        }
    });
}
