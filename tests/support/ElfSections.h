#pragma once
// The section names of a 64-bit ELF program, read from its section header table.
#include <elf.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Nothing when the bytes hold no readable 64-bit ELF section table.
inline std::optional<std::vector<std::string>> ElfSectionNames(const std::string& bytes)
{
    Elf64_Ehdr header{};
    if (bytes.size() < sizeof header || bytes.compare(0, SELFMAG, ELFMAG) != 0 || bytes[EI_CLASS] != ELFCLASS64)
        return std::nullopt;
    std::memcpy(&header, bytes.data(), sizeof header);
    const auto sectionAt = [&](std::size_t index) -> std::optional<Elf64_Shdr> {
        const std::size_t offset = header.e_shoff + index * sizeof(Elf64_Shdr);
        if (header.e_shentsize != sizeof(Elf64_Shdr) || offset + sizeof(Elf64_Shdr) > bytes.size())
            return std::nullopt;
        Elf64_Shdr section{};
        std::memcpy(&section, bytes.data() + offset, sizeof section);
        return section;
    };
    const std::optional<Elf64_Shdr> names = sectionAt(header.e_shstrndx);
    if (!names || names->sh_offset + names->sh_size > bytes.size())
        return std::nullopt;
    std::vector<std::string> result;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const std::optional<Elf64_Shdr> section = sectionAt(i);
        if (!section || section->sh_name >= names->sh_size)
            return std::nullopt;
        const char* name = bytes.data() + names->sh_offset + section->sh_name;
        result.emplace_back(name, strnlen(name, names->sh_size - section->sh_name));
    }
    return result;
}

// The sections a stripped program no longer has: debugging data and the full symbol table.
inline std::vector<std::string> DebuggingSections(const std::vector<std::string>& sections)
{
    std::vector<std::string> found;
    for (const std::string& name : sections)
        if (name.rfind(".debug", 0) == 0 || name.rfind(".zdebug", 0) == 0 || name == ".symtab")
            found.push_back(name);
    return found;
}

} // namespace testsupport
