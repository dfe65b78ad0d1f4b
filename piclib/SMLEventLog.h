#pragma once
#include <cstdint>

// Error entries in the system event log for pictures that cannot be read and files that are missing.

constexpr const char* SMEventSource = "Slidemere";
constexpr const char* SMEventMessageFile = "Slidemere.scr";
constexpr std::uint16_t SMEventCategoryGeneral = 1;
constexpr std::uint32_t SMEventErrorReadingFile = 0x80020100; // "Error reading file: %1. "
constexpr std::uint32_t SMEventFileNotFound = 0x80020101;     // "File not found: %1. "

// Records the source with its message file under the machine's event-log key. False as soon as the key or
// a value cannot be written; never throws.
bool RegisterEventLogSource(const char* sourceName, const char* messageFile, std::uint32_t categoryCount);

// Writes one error entry with one insertion string; an entry that cannot be written is dropped. Never throws.
void ReportErrorEvent(const char* sourceName, std::uint32_t eventId, std::uint16_t category, const char* text);
